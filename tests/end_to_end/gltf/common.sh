# What the glTF tests share. Sourced.

# Skips the test (CTest's SKIP_RETURN_CODE 77), or fails it in CI, which must run it.
skip() {
  if [ "${CI:-}" = true ]; then
    echo "FAIL: $1 (CI runs this test)" >&2
    exit 1
  fi
  echo "SKIP: $1"
  exit 77
}

fail() {
  echo "FAIL: $1" >&2
  exit 1
}

# A folder of the test's own, removed when it ends.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
