#!/usr/bin/env bash
# Hosts for the farm's tests, made on this machine: each a network namespace with its own
# address on a bridge, its own sshd (keys made here, a known_hosts written for them), and its
# own home folder, so that what GNU parallel sends really travels and comes back.
#
#   farm_hosts.sh up DIR COUNT [FAILING]   makes COUNT hosts; host FAILING (1..COUNT) has a
#                                          POV-Ray that fails the first unit it is given
#   farm_hosts.sh down DIR                 stops and removes everything "up" made
#
# "up" writes DIR/hosts (GNU parallel's sshlogin file) and DIR/ssh (the ssh command that
# reaches them, for PARALLEL_SSH). FARM_HOST_CPUS="0-2 3-5 ..." gives each host's sshd, and so
# everything it runs, those processors (taskset). It exits 77 with the reason when this machine cannot make
# hosts (not root, no namespaces, no sshd). Addresses: 10.251.N.0/24, N from DIR's name.
set -u

down() {
  local dir=$1
  [ -f "$dir/net" ] || return 0
  local tag
  tag=$(cat "$dir/net")
  for pidfile in "$dir"/host*/sshd.pid; do
    [ -f "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null
  done
  for ns in "$dir"/host*/ns; do
    [ -f "$ns" ] && ip netns del "$(cat "$ns")" 2>/dev/null
  done
  ip link del "lrfb$tag" 2>/dev/null
  rm -f "$dir/net"
  return 0
}

skip() {
  echo "$1" >&2
  down "$dir"
  exit 77
}

up() {
  dir=$1
  local count=$2 failing=${3:-0}
  local cpus=(${FARM_HOST_CPUS:-})
  [ "$(id -u)" -eq 0 ] || skip "the farm's hosts need root (network namespaces)"
  command -v ip >/dev/null || skip "the farm's hosts need ip (iproute2)"
  [ -x /usr/sbin/sshd ] || skip "the farm's hosts need sshd (openssh-server)"
  command -v rsync >/dev/null || skip "GNU parallel needs rsync to send files to hosts"
  mkdir -p "$dir" /run/sshd
  local tag=$(( $(cksum <<<"$dir" | cut -d' ' -f1) % 200 + 20 ))
  echo "$tag" >"$dir/net"
  ip link add "lrfb$tag" type bridge 2>/dev/null || skip "no bridge can be made here"
  ip addr add "10.251.$tag.1/24" dev "lrfb$tag"
  ip link set "lrfb$tag" up
  ssh-keygen -q -t ed25519 -N '' -f "$dir/client_key" || skip "ssh-keygen failed"
  : >"$dir/known_hosts"
  : >"$dir/hosts"
  for i in $(seq 1 "$count"); do
    local h="$dir/host$i" ns="lrfarm$tag-$i" address="10.251.$tag.$((10 + i))"
    mkdir -p "$h/home"
    chmod 700 "$h/home"
    echo "$ns" >"$h/ns"
    ip netns add "$ns" || skip "no network namespace can be made here"
    ip link add "lrf$tag-$i" type veth peer name eth0 netns "$ns" || skip "no veth pair"
    ip link set "lrf$tag-$i" master "lrfb$tag" up
    ip -n "$ns" addr add "$address/24" dev eth0
    ip -n "$ns" link set eth0 up
    ip -n "$ns" link set lo up
    ssh-keygen -q -t ed25519 -N '' -f "$h/host_key"
    cp "$dir/client_key.pub" "$h/authorized_keys"
    cat >"$h/sshd_config" <<CONFIG
ListenAddress $address
HostKey $h/host_key
PidFile $h/sshd.pid
AuthorizedKeysFile $h/authorized_keys
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
AcceptEnv LANG
CONFIG
    echo "$address $(cut -d' ' -f1,2 "$h/host_key.pub")" >>"$dir/known_hosts"
    echo "1/root@$address" >>"$dir/hosts"
    local stand_in=""
    if [ "$i" = "$failing" ]; then
      # A POV-Ray that fails the first unit it is given, then renders as the real one.
      touch "$h/povray.real"
      cat >"$h/povray" <<STANDIN
#!/bin/sh
if mkdir "$h/failed-once" 2>/dev/null; then echo "stand-in POV-Ray: failing this unit" >&2; exit 1; fi
exec "$h/povray.real" "\$@"
STANDIN
      chmod +x "$h/povray"
      stand_in="mount --bind /usr/bin/povray $h/povray.real && mount --bind $h/povray /usr/bin/povray &&"
    fi
    # In the host's own mount namespace: its home on /root, and its POV-Ray.
    local pin=""
    [ -n "${cpus[$((i - 1))]:-}" ] && pin="taskset -c ${cpus[$((i - 1))]}"
    ip netns exec "$ns" sh -c "mount --bind $h/home /root && $stand_in exec $pin /usr/sbin/sshd -f $h/sshd_config" ||
      skip "sshd does not start in a network namespace"
  done
  cat >"$dir/ssh_config" <<CONFIG
Host *
  IdentityFile $dir/client_key
  IdentitiesOnly yes
  UserKnownHostsFile $dir/known_hosts
  StrictHostKeyChecking yes
  BatchMode yes
  ConnectTimeout 5
CONFIG
  echo "ssh -F $dir/ssh_config" >"$dir/ssh"
  # Every host answers before the test goes on (ten seconds at most).
  for i in $(seq 1 "$count"); do
    local tries=0
    until ssh -F "$dir/ssh_config" "root@10.251.$tag.$((10 + i))" true 2>/dev/null; do
      tries=$((tries + 1))
      [ $tries -lt 50 ] || skip "host $i does not answer over ssh"
      sleep 0.2
    done
  done
}

case "${1:-}" in
  up) up "$2" "$3" "${4:-0}" ;;
  down) down "$2" ;;
  *) echo "usage: farm_hosts.sh up DIR COUNT [FAILING] | down DIR" >&2; exit 2 ;;
esac
