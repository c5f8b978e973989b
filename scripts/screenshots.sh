#!/usr/bin/env bash
# Builds Hushpad.exe and takes the documentation pictures of the real program under Wine: in
# docs/shots/ the main window with a note (and its status bar), the passphrase dialog, the
# new-passphrase dialog with its strength line, the File
# and View menus and the Find dialog, and the English window and its passphrase dialog (main-en,
# passphrase-en); docs/about.png, the About box with its links; docs/font.png,
# the font dialog.
#
# A small program (tests/shots/shots.cpp, on the test driver) works the program's windows inside
# a Wine virtual desktop, so Wine draws title bars and borders; at each scene it names the part
# of the desktop to keep, and this script photographs the X screen and crops it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/build.sh --target Hushpad >/dev/null

shots="$root/build/shots"
work="$shots/work"
mkdir -p "$shots" docs/shots
# The driver works the windows as the tests do; the program's command IDs come from its own
# resource header, the window classes and dialog fields from the user-interface tests' header.
i686-w64-mingw32-g++-posix -std=c++17 -O2 -Wall -Wextra -static -mwindows \
  -finput-charset=UTF-8 -fexec-charset=CP950 \
  -DSTRICT -DWIN32_LEAN_AND_MEAN -D_WIN32_WINNT=0x0601 -DWINVER=0x0601 \
  -Itests/driver -Itests/ui -Iui -Ibuild/win32/generated -I/usr/src/googletest/googletest/include \
  -o "$shots/shots.exe" tests/shots/shots.cpp tests/driver/driver.cpp
. scripts/wineenv.sh
wineenv_start "$root/build/shots-wine"
trap wineenv_stop EXIT

# The pictures show the program's own font, not one chosen in an earlier run.
LC_ALL=C wine reg delete 'HKCU\Software\Quorvel\Hushpad' /f >/dev/null 2>&1 || true
# That font, Courier New, has no Chinese glyphs: Windows links it to a Chinese face for them, but
# Wine falls back on WenQuanYi Zen Hei, which drops strokes at 10 points (一 vanishes, 日 turns
# into 口). Link it to the Ming face that stands in for 新細明體 here.
LC_ALL=C wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
  /v 'Courier New' /t REG_MULTI_SZ /d 'uming.ttc,AR PL UMing TW' /f >/dev/null
winpath() { printf 'Z:%s' "${1//\//\\}"; }

fail() {
  echo "screenshots: $*" >&2
  [ -f "$work/shots.log" ] && sed 's/^/  /' "$work/shots.log" >&2
  exit 1
}

# Where the virtual desktop sits on the X screen, so the driver's desktop pixels can be found.
offset() {
  local id
  id="$(xwininfo -root -tree | awk '/ - Wine desktop"/ { print $1; exit }')"
  [ -n "$id" ] || return 1
  xwininfo -id "$id" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    END { print x, y }'
}

# shoot SUFFIX CARRIER SCENES...: one run of the driver (SUFFIX -en: the English run, under an
# English Unix locale, which makes Wine's Windows speak English); each scene's picture is kept
# where picture() says, the rest only in the work folder.
shoot() {
  local suffix="$1" carrier="$2" scene picture left top right bottom dx dy desktop
  shift 2
  rm -rf "$work"
  mkdir -p "$work"
  # A copy that carries no note, so the program starts with an empty new document.
  cp build/win32/Hushpad.exe "$work/Hushpad.exe"
  if [ -n "$suffix" ]; then
    # An English Windows draws its menus and dialogs in Tahoma (what MS Shell Dlg stands for
    # there), which Wine does not ship; without a stand-in it falls back on a Courier.
    LC_ALL=C wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Tahoma /t REG_SZ \
      /d 'DejaVu Sans' /f >/dev/null
    LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 wine explorer /desktop=shot,1024x768 \
      "$(winpath "$shots/shots.exe")" "$(winpath "$work")" "$(winpath "$work/Hushpad.exe")" \
      "$carrier" en </dev/null >/dev/null 2>&1 &
    desktop=$!
  else
    wine explorer /desktop=shot,1024x768 "$(winpath "$shots/shots.exe")" "$(winpath "$work")" \
      "$(winpath "$work/Hushpad.exe")" "$carrier" </dev/null >/dev/null 2>&1 &
    desktop=$!
  fi
  for scene in "$@"; do
    picture="$(picture "$scene$suffix")"
    for _ in $(seq 1800); do
      [ -f "$work/$scene$suffix.rect" ] && break
      [ -f "$work/finished" ] && fail "the driver stopped before the $scene$suffix picture"
      sleep 0.1
    done
    [ -f "$work/$scene$suffix.rect" ] || fail "no $scene$suffix scene within three minutes"
    read -r left top right bottom <"$work/$scene$suffix.rect"
    read -r dx dy < <(offset) || fail "no Wine desktop window on the screen"
    import -window root "$work/$scene$suffix-screen.png"
    convert "$work/$scene$suffix-screen.png" \
      -crop "$((right - left))x$((bottom - top))+$((left + dx))+$((top + dy))" +repage \
      "$picture"
    touch "$work/$scene$suffix.done"
    echo "screenshots: $picture"
  done
  for _ in $(seq 600); do
    [ -f "$work/finished" ] && break
    sleep 0.1
  done
  [ "$(cat "$work/finished" 2>/dev/null)" = ok ] || fail "the driver did not finish cleanly"
  # The desktop goes with its last window; the next run makes its own.
  for _ in $(seq 100); do
    kill -0 "$desktop" 2>/dev/null || break
    sleep 0.1
  done
}

picture() {
  case "$1" in
    about | font) echo "docs/$1.png" ;;
    main-en | passphrase-en) echo "docs/shots/$1.png" ;;
    *-en) echo "$work/$1.png" ;;
    *) echo "docs/shots/$1.png" ;;
  esac
}

rm -rf "$WINEPREFIX/drive_c/筆記" "$WINEPREFIX/drive_c/notes"
shoot "" 'C:\筆記\私人筆記.exe' newpassphrase passphrase filemenu viewmenu main find about font
# The English window and its passphrase prompt (the driver's A calls need ASCII paths there).
shoot -en 'C:\notes\private.exe' newpassphrase passphrase filemenu viewmenu main find
