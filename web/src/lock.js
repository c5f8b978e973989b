// The idle lock, as the program's: after a time without keyboard or mouse input the note is
// sealed away and its passphrase asked again. The time is the menu's (off, 5, 15 or 60 minutes)
// or any number of seconds named in the page's address as #lock=SECONDS.
export class IdleLock {
  constructor(fire) {
    this.fire = fire;
    this.seconds = 0;
    this.timer = null;
    const match = /(?:^#|&)lock=(\d+)/.exec(window.location.hash);
    if (match) this.seconds = Number(match[1]);
    const touch = () => this.restart();
    for (const kind of ["keydown", "mousedown", "pointermove", "wheel", "touchstart", "input"])
      document.addEventListener(kind, touch, { capture: true, passive: true });
    this.restart();
  }

  set(seconds) {
    this.seconds = seconds;
    this.restart();
  }

  restart() {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    if (this.seconds > 0) this.timer = setTimeout(() => this.fire(), this.seconds * 1000);
  }
}
