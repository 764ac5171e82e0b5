# Debian packages that layrender needs, and a way to install those that are missing.
# Sourced by the other scripts.

BUILD_PACKAGES="cmake make g++ pkg-config libpolyclipping-dev libgeos-dev libfreetype-dev libpng-dev zlib1g-dev libcairo2-dev libfontconfig-dev libmeshoptimizer-dev"
RENDER_PACKAGES="povray ffmpeg"
TEST_PACKAGES="libgtest-dev python3 python3-gdspy clang libclang-rt-14-dev parallel rsync openssh-client openssh-server iproute2 slurm-wlm munge blender chromium nodejs util-linux"
# npm, for the page's viewer and the glTF validator, unless node came with its own.
command -v npm >/dev/null 2>&1 || TEST_PACKAGES="$TEST_PACKAGES npm"

# Installs the named packages that are not installed yet (apt-get; sudo when not root).
ensure_packages() {
  local missing=()
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing ${missing[*]}" >&2
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
}
