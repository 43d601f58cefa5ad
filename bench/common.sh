# Shared set-up of the benchmark scripts; sourced, not run. The script sets
# `bench_name` (for messages), `source_dir` and `build_dir` first.

fail() {
  echo "$bench_name: $*" >&2
  exit 1
}

# Installs the Debian packages named that are missing, as root or through sudo.
install_packages() {
  missing=""
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing="$missing $package"
    fi
  done
  [ -n "$missing" ] || return 0
  if [ "$(id -u)" -eq 0 ]; then
    as_root=""
  elif command -v sudo >/dev/null 2>&1; then
    as_root="sudo"
  else
    fail "these packages are missing and neither root nor sudo is available:$missing"
  fi
  echo "$bench_name: installing$missing" >&2
  $as_root env DEBIAN_FRONTEND=noninteractive apt-get update
  # shellcheck disable=SC2086 # the list is meant to split into words
  $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
}

# Builds the targets named in build_dir (RelWithDebInfo when it is new), after
# checking that it is a plain optimised build: timing anything else misleads.
build_targets() {
  if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEX_WERROR=ON
  fi
  build_type=$(cache_value CMAKE_BUILD_TYPE)
  case "$build_type" in
    Release | RelWithDebInfo) ;;
    *) fail "$build_dir is a $build_type build; time a Release or RelWithDebInfo one" ;;
  esac
  if [ "$(cache_value QUORVEX_SANITIZE)" = ON ] || [ "$(cache_value QUORVEX_FUZZ)" = ON ]; then
    fail "$build_dir is instrumented (QUORVEX_SANITIZE or QUORVEX_FUZZ); time a plain build"
  fi
  cmake --build "$build_dir" --target "$@" -j "$(nproc)" >/dev/null
}

cache_value() {
  sed -n "s/^$1:[A-Z]*=//p" "$build_dir/CMakeCache.txt"
}
