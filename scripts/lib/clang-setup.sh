# The clang build set-up that scripts/fuzz and scripts/sanitize share.
# Sourced, not run; the caller sets `root` to the repository's folder.

# quillon_require_tools NAME TOOL...
# Ends the script with status 1, naming the first TOOL that is not installed.
quillon_require_tools() {
  local name="$1" tool
  shift
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "$name: $tool is missing (scripts/install-deps installs it)" >&2
      echo "$name: FAILED" >&2
      exit 1
    fi
  done
}

# quillon_configure_clang BUILD_FOLDER [cmake options...]
# Configures the folder for clang++ (RelWithDebInfo). A folder configured
# before with another compiler is started afresh; one configured with clang
# keeps its generator, and a new one gets Ninja where it is installed.
quillon_configure_clang() {
  local build="$1"
  shift
  if [ -f "$build/CMakeCache.txt" ] && ! grep -q "^CMAKE_CXX_COMPILER:.*clang++" "$build/CMakeCache.txt"; then
    rm -rf "$build"
  fi
  local generator=()
  if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
    generator=(-G Ninja)
  fi
  cmake -S "$root" -B "$build" "${generator[@]}" \
    -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}
