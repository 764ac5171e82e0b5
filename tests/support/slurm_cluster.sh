#!/usr/bin/env bash
# A one-node Slurm cluster for the farm's tests, on this machine: munged, slurmctld and slurmd
# with a minimal slurm.conf in DIR, on ports of their own.
#
#   slurm_cluster.sh up DIR     starts it; writes DIR/slurm.conf (for SLURM_CONF); exits 77
#                               with the reason when it cannot start here
#   slurm_cluster.sh down DIR   stops what "up" started
set -u

down() {
  local dir=$1
  for name in slurmd slurmctld munged; do
    local pidfile="$dir/$name.pid"
    [ -f "$pidfile" ] || continue
    local pid
    pid=$(cat "$pidfile")
    kill "$pid" 2>/dev/null
    for _ in $(seq 1 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null
    rm -f "$pidfile"
  done
  return 0
}

skip() {
  echo "$1" >&2
  down "$dir"
  exit 77
}

up() {
  dir=$1
  [ "$(id -u)" -eq 0 ] || skip "the Slurm cluster needs root"
  for program in munged slurmctld slurmd; do
    [ -x "/usr/sbin/$program" ] || skip "the Slurm cluster needs $program (slurm-wlm, munge)"
  done
  mkdir -p "$dir/state" "$dir/spool"
  local port=$(( $(cksum <<<"$dir" | cut -d' ' -f1) % 2000 * 2 + 17000 ))
  dd if=/dev/urandom of="$dir/munge.key" bs=1024 count=1 status=none
  chmod 400 "$dir/munge.key"
  /usr/sbin/munged --force --socket="$dir/munge.sock" --key-file="$dir/munge.key" \
    --pid-file="$dir/munged.pid" --log-file="$dir/munged.log" --seed-file="$dir/munge.seed" ||
    skip "munged does not start here"
  cat >"$dir/slurm.conf" <<CONFIG
ClusterName=lrfarm
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$port
SlurmdPort=$((port + 1))
AuthType=auth/munge
AuthInfo=socket=$dir/munge.sock
CredType=cred/munge
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerType=sched/builtin
SlurmdParameters=config_overrides
ReturnToService=2
MinJobAge=5
MpiDefault=none
NodeName=lrfarm NodeHostname=localhost NodeAddr=127.0.0.1 CPUs=4 State=UNKNOWN
PartitionName=farm Nodes=lrfarm Default=YES MaxTime=INFINITE State=UP
CONFIG
  export SLURM_CONF="$dir/slurm.conf"
  /usr/sbin/slurmctld -i || skip "slurmctld does not start here"
  /usr/sbin/slurmd -N lrfarm || skip "slurmd does not start here"
  # The node is idle before the test goes on (twenty seconds at most).
  for _ in $(seq 1 100); do
    if sinfo -h -N -o %t 2>/dev/null | grep -qx idle; then return 0; fi
    sleep 0.2
  done
  skip "the Slurm node does not come up (see $dir/slurmctld.log)"
}

case "${1:-}" in
  up) up "$2" ;;
  down) down "$2" ;;
  *) echo "usage: slurm_cluster.sh up DIR | down DIR" >&2; exit 2 ;;
esac
