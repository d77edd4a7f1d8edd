#!/usr/bin/env bash
# Builds the Windows program with the MinGW-w64 cross compiler into build-win
# and runs its tests under Wine on a virtual X display: the backend's own
# tests, the end-to-end cases against Yarshift.exe, yarshift-batch.exe on a
# folder of the examples (outputs as on Linux), the window test, the program
# in a folder with a non-ANSI name, the batch on a console, the window at 144
# DPI and the program with no display. Leaves build-win/yarshift-window.png,
# build-win/yarshift-window-144.png and build-win/yarshift-cafe.png (the log
# of a Windows-1252 script in that folder) to look at.
#
# Installs the cross compiler, Wine, Xvfb and ImageMagick with apt-get when
# they are missing. Exits non-zero when a build step or a test fails.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-win"

install_missing() {
  local missing=()
  command -v x86_64-w64-mingw32-g++-posix >/dev/null || missing+=(g++-mingw-w64-x86-64-posix)
  command -v x86_64-w64-mingw32-windres >/dev/null || missing+=(binutils-mingw-w64-x86-64)
  command -v wine >/dev/null || missing+=(wine wine64)
  command -v xvfb-run >/dev/null || missing+=(xvfb xauth)
  [ -x /usr/bin/convert ] || missing+=(imagemagick)
  command -v cmake >/dev/null || missing+=(cmake)
  command -v ninja >/dev/null || missing+=(ninja-build)
  if [ ${#missing[@]} -gt 0 ]; then
    echo "test-windows: installing ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      "${missing[@]}" >/dev/null
  fi
}

build_program() {
  cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
  ninja -C "$build" -j4 yarshift yarshift-batch yarshift_backend_test yarshift_gui_test \
    yarshift_e2e yarshift_folder_test yarshift_console_test yarshift_dpi_test
}

# yarshift-batch.exe converts a copy of the examples in folders with blanks
# and a name outside every single-byte code page;
# every output must equal the Linux batch's (when build/ holds it) and the
# checked-in one, and a --check run right after must find nothing to change.
batch_test() {
  local work="$build/batch work"
  local sub="sub dir работа 日本"
  rm -rf "$work"
  mkdir -p "$work/win tree/$sub" "$work/linux tree/$sub"
  cp "$root"/examples/*.yar "$root"/examples/*.ini "$work/win tree/$sub/"
  cp "$root"/examples/*.yar "$root"/examples/*.ini "$work/linux tree/$sub/"
  local status=0
  (cd "$work" && wine "$build/yarshift-batch.exe" "win tree" >batch.log 2>&1) || status=1
  (cd "$work" && wine "$build/yarshift-batch.exe" --check "win tree" >check.log 2>&1) || status=1
  # Paths are printed with "\\", and a "\\" in an exclude pattern separates
  # names.
  grep -qF 'win tree\sub dir' "$work/check.log" || {
    echo "test-windows: the batch does not print paths with backslashes:"
    head -3 "$work/check.log"
    status=1
  }
  (cd "$work" && wine "$build/yarshift-batch.exe" --check --exclude "$sub\\calculator.yar" \
    "win tree" >exclude.log 2>&1) || true
  if grep -q "calculator" "$work/exclude.log"; then
    echo "test-windows: --exclude with a backslash excluded nothing"
    status=1
  fi
  # Named on the command line, a folder and a script of any name are found.
  (cd "$work" && wine "$build/yarshift-batch.exe" --check "win tree/$sub" >named.log 2>&1) || {
    echo "test-windows: yarshift-batch.exe --check of a folder named in UTF-16 failed:"
    cat "$work/named.log"
    status=1
  }
  (cd "$work" && wine "$build/yarshift-batch.exe" --output-dir "out $sub" \
    "win tree/$sub/calculator.yar" >named-out.log 2>&1) || status=1
  [ -f "$work/out $sub/calculator.ya3" ] || {
    echo "test-windows: yarshift-batch.exe --output-dir with a non-ASCII name wrote no output:"
    cat "$work/named-out.log"
    ls -R "$work" | head -20
    status=1
  }
  local reference="$root/examples"
  if [ -x "$root/build/yarshift-batch" ]; then
    (cd "$work" && "$root/build/yarshift-batch" "linux tree" >/dev/null 2>&1) || status=1
    reference="$work/linux tree/$sub"
  fi
  local count=0
  for script in "$root"/examples/*.yar; do
    local name
    name=$(basename "$script" .yar)
    cmp -s "$work/win tree/$sub/$name.ya3" "$reference/$name.ya3" || {
      echo "test-windows: batch output $name.ya3 differs from $reference"
      status=1
    }
    count=$((count + 1))
  done
  if [ $status -eq 0 ]; then
    echo "test-windows: yarshift-batch.exe converted $count scripts as on Linux"
  else
    echo "test-windows: yarshift-batch.exe FAILED (logs in $work)"
  fi
  return $status
}

# A script whose path is longer than 260 characters: Yarshift.exe converts
# it, and so does the batch when it is named on the command line (the walk
# of a tree that deep is deep_tree_test's).
long_path_test() {
  local tree="$build/long tree" deep
  rm -rf "$tree"
  deep="$tree"
  while [ ${#deep} -lt 300 ]; do deep="$deep/folder-of-a-long-path-name"; done
  mkdir -p "$deep"
  cp "$root/examples/calculator.yar" "$deep/"
  local status=0 code=0
  # Relative to the build folder, with backslashes (winepath cuts long paths).
  local relative="${deep#"$build"/}/calculator.yar"
  relative="${relative//\//\\}"
  (cd "$build" && wine Yarshift.exe "$relative" /1 /Q Yarshift.dat >/dev/null 2>&1) || code=$?
  if [ ! -f "$deep/calculator.ya3" ] || [ $code -eq 1 ]; then
    echo "test-windows: Yarshift.exe did not convert a script at a path of ${#deep} characters"
    status=1
  fi
  rm -f "$deep/calculator.ya3"
  code=0
  (cd "$build" && wine yarshift-batch.exe "$relative" >"$build/long.log" 2>&1) || code=$?
  if [ $code -eq 1 ] || [ ! -f "$deep/calculator.ya3" ]; then
    echo "test-windows: the batch did not convert a script named at a path of ${#deep}" \
      "characters (exit $code):"
    cat "$build/long.log"
    status=1
  fi
  [ $status -eq 0 ] && echo "test-windows: a script at a path of ${#deep} characters is converted"
  return $status
}

# yarshift-batch.exe on a console of code page 437: a non-ASCII path and a
# Windows-1252 script byte reach the screen as their characters, and the
# code page is 437 again afterwards.
console_test() {
  rm -rf "$build/console work"
  wine tests/windows/yarshift_console_test.exe yarshift-batch.exe "console work" 2>/dev/null
}

# The window at 144 dots per inch against 96; leaves yarshift-window-144.png.
dpi_test() {
  rm -f yarshift-window-144.bmp yarshift-window-144.png
  wine tests/windows/yarshift_dpi_test.exe Yarshift.exe "$(winepath -w "$root/tests/windows/gui")" \
    . 2>/dev/null || return 1
  if [ -f yarshift-window-144.bmp ]; then
    /usr/bin/convert yarshift-window-144.bmp yarshift-window-144.png && rm -f yarshift-window-144.bmp
    echo "test-windows: screenshot in $build/yarshift-window-144.png"
  fi
}

# --output-dir at a path longer than 260 characters: the batch makes the
# folders, writes every output and reference file there (calculator.ya3 as
# the checked-in one), and a --check run right after finds nothing to change.
long_output_dir_test() {
  local tree="$build/long out tree" out="$build/long out"
  rm -rf "$tree" "$out"
  mkdir -p "$tree/sub dir"
  cp "$root"/examples/*.yar "$root"/examples/*.ini "$tree/sub dir/"
  local deep="long out"
  while [ ${#deep} -lt 300 ]; do deep="$deep/folder-of-a-long-path-name"; done
  # Relative to the build folder, with backslashes (winepath cuts long paths).
  local relative="${deep//\//\\}" status=0 code=0 count
  (cd "$build" && wine yarshift-batch.exe --reference --output-dir "$relative" "long out tree" \
    >"$build/long-out.log" 2>&1) || code=$?
  count=$(find "$build/$deep/sub dir" -name '*.ya3' | wc -l)
  if [ $code -ne 0 ] || [ "$count" -ne "$(ls "$root"/examples/*.yar | wc -l)" ] ||
    [ ! -f "$build/$deep/sub dir/calculator.ini" ] ||
    ! cmp -s "$build/$deep/sub dir/calculator.ya3" "$root/examples/calculator.ya3"; then
    echo "test-windows: --output-dir at a path of ${#deep} characters (exit $code," \
      "$count outputs):"
    cat "$build/long-out.log"
    status=1
  fi
  code=0
  (cd "$build" && wine yarshift-batch.exe --check --reference --output-dir "$relative" \
    "long out tree" >"$build/long-out.log" 2>&1) || code=$?
  if [ $code -ne 0 ] || ! grep -q "; 0 outputs would change" "$build/long-out.log"; then
    echo "test-windows: --check with --output-dir at a long path (exit $code):"
    cat "$build/long-out.log"
    status=1
  fi
  [ $status -eq 0 ] &&
    echo "test-windows: --output-dir at a path of ${#deep} characters holds $count outputs"
  return $status
}

# A folder chain deeper than 260 characters below the folder the batch is
# given: the walk reaches the script at its end, which is converted beside
# itself and, with --output-dir, into the same chain below the output
# folder; a --check right after finds nothing to change.
deep_tree_test() {
  local tree="$build/deep tree" chain=""
  rm -rf "$tree" "$build/deep out"
  while [ ${#chain} -lt 280 ]; do chain="$chain/folder-of-a-deep-tree"; done
  chain="${chain#/}"
  mkdir -p "$tree/$chain"
  cp "$root/examples/calculator.yar" "$tree/$chain/"
  local status=0 code=0 run
  for run in beside out check; do
    local arguments=("deep tree")
    [ $run = out ] && arguments=(--output-dir "deep out" "deep tree")
    [ $run = check ] && arguments=(--check "deep tree")
    code=0
    (cd "$build" && wine yarshift-batch.exe "${arguments[@]}" >"$build/deep.log" 2>&1) ||
      code=$?
    if [ $code -ne 0 ] || ! grep -q "calculator.yar" "$build/deep.log"; then
      echo "test-windows: the batch ($run) did not convert the script at the end of a folder" \
        "chain of ${#chain} characters (exit $code):"
      cat "$build/deep.log"
      status=1
    fi
  done
  for output in "$tree/$chain/calculator.ya3" "$build/deep out/$chain/calculator.ya3"; do
    cmp -s "$output" "$root/examples/calculator.ya3" || {
      echo "test-windows: ${output#"$build"/} is missing or differs from the example's"
      status=1
    }
  done
  [ $status -eq 0 ] &&
    echo "test-windows: the batch walks a folder chain of ${#chain} characters below its folder"
  return $status
}

# Runs inside the virtual display.
run_tests() {
  export WINEPREFIX="$build/wineprefix"
  export WINEDEBUG=-all
  # Wine's .NET and HTML engines are not needed and not downloaded.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  local status=0
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
  fi
  # One virtual desktop of a fixed size whose window frames Wine draws
  # itself, so that the placement tests and the screenshot need no window
  # manager.
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
  # 96 DPI, whatever a DPI test cut short left behind.
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
  wineserver -w

  cd "$build"
  wine tests/windows/yarshift_backend_test.exe Yarshift.exe backend-work 2>/dev/null || status=1
  # The work folder holds a blank, so every two-phase case starts its child
  # through a program path that must be quoted.
  wine tests/windows/yarshift_e2e.exe Yarshift.exe "$(winepath -w "$root/tests/e2e")" \
    "e2e work" \
    2>/dev/null || status=1
  batch_test || status=1
  long_path_test || status=1
  long_output_dir_test || status=1
  deep_tree_test || status=1
  rm -f yarshift-window.bmp yarshift-window.png
  wine tests/windows/yarshift_gui_test.exe Yarshift.exe "$(winepath -w "$root/tests/windows/gui")" \
    . 2>/dev/null || status=1
  rm -f yarshift-cafe.bmp yarshift-cafe.png
  wine tests/windows/yarshift_folder_test.exe Yarshift.exe "$(winepath -w "$root/examples")" \
    "$(winepath -w "$root/tests/windows/gui")" . 2>/dev/null || status=1
  for shot in yarshift-window yarshift-cafe; do
    if [ -f $shot.bmp ]; then
      /usr/bin/convert $shot.bmp $shot.png && rm -f $shot.bmp
      echo "test-windows: screenshot in $build/$shot.png"
    fi
  done
  console_test || status=1
  dpi_test || status=1
  bash "$root/tests/windows/no_display.sh" "$build/Yarshift.exe" "$root/tests/windows/gui" \
    "$build/no-display-work" || status=1
  wineserver -k 2>/dev/null || true
  return $status
}

if [ "${1:-}" = "--under-x" ]; then
  run_tests
  exit $?
fi

install_missing
build_program
# Each test program bounds its own waits; this bounds the whole run.
timeout 900 xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash "$0" --under-x
