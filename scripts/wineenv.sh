# Sourced by the scripts: a Wine prefix and an Xvfb display of the project's own, with a
# persistent wineserver. Call wineenv_start DIR, and wineenv_stop when done (also on exit).

wineenv_start() {
  local dir
  mkdir -p "$1"
  dir="$(cd "$1" && pwd)"
  export WINEPREFIX="$dir/wineprefix"
  export WINEARCH=win32
  export WINEDEBUG=-all
  export LANG=zh_TW.UTF-8 LC_ALL=zh_TW.UTF-8
  export WINEDLLOVERRIDES="mscoree,mshtml="

  if [ -z "${HUSHPAD_KEEP_DISPLAY:-}" ] || [ -z "${DISPLAY:-}" ]; then
    local n=$((100 + RANDOM % 400))
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    WINEENV_XVFB=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  fi

  if [ ! -f "$WINEPREFIX/.hushpad-ready" ]; then
    echo "wine: making the Wine prefix $WINEPREFIX (once; this takes up to a minute)" >&2
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
    # A crash must end the run with exit code 5, not hang in winedbg's dialog.
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v '新細明體' /t REG_SZ /d 'AR PL UMing TW' /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'PMingLiU' /t REG_SZ /d 'AR PL UMing TW' /f >/dev/null 2>&1
    # Unmanaged windows: without a window manager on Xvfb, Wine waits about 2 s for the manager
    # at every close of a managed window; unmanaged ones close at once.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    # Courier New, the editor's default, has no Chinese; Windows links it to a Chinese font, and
    # without the same link Wine's fallback drops strokes at 10 points.
    LC_ALL=C wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
      /v 'Courier New' /t REG_MULTI_SZ /d 'uming.ttc,AR PL UMing TW' /f >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.hushpad-ready"
  fi
  # Marlett draws the title bar's buttons (fonts-wine has it); without it they show as letters.
  # Outside the one-time set-up, so a prefix made before the font was installed gets it too.
  local fonts="$WINEPREFIX/drive_c/windows/Fonts"
  if [ ! -f "$fonts/marlett.ttf" ] && [ -f /usr/share/wine/fonts/marlett.ttf ]; then
    mkdir -p "$fonts"
    cp /usr/share/wine/fonts/marlett.ttf "$fonts/"
  fi
  # WINEENV_TRANSIENT: the server ends with the last program, so wineserver -w waits for that.
  if [ -z "${WINEENV_TRANSIENT:-}" ]; then
    wineserver -p
    # Start wine's own services now, with their output going nowhere: started later by a test,
    # they would inherit ctest's pipes and keep it waiting for them to close.
    wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
  fi
}

wineenv_stop() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "${WINEENV_XVFB:-}" ]; then
    kill "$WINEENV_XVFB" >/dev/null 2>&1 || true
    wait "$WINEENV_XVFB" 2>/dev/null || true
    WINEENV_XVFB=""
  fi
}
