"""What every end-to-end script shares: waiting with a time-out, reading the game's files, the
user-interface metrics, screenshot pixels, and `Game`, which starts the real game binary in a run
folder on a display and drives it with real X input (xdotool) on that display.

Every step waits on what the game did, never on a pause alone: a log line, a file, or frames
that the game has drawn, counted by the tool that LEDROW_COUNT_FRAMES names (tools/count-frames).
On a busy machine the game draws few frames a second and one frame is one fixed step of play, so
a wait for frames lasts as long as the game needs, and an input held for frames is held for the
same stretch of play however slow the machine.

Plain standard library; the scripts import it from their own folder.
"""
import contextlib
import os
import subprocess
import threading
import time

WINDOW_NAME = "Quorvane Ledrow"

# With the 32-pixel menu font a title bar and a row of buttons, checkboxes, sliders or a text field
# are each 38 pixels high, a line of text 32, rows are 4 pixels apart and a window's contents are
# inset by 8 pixels.
TITLE_BAR = 38
PADDING = 8
ROW = 38
ROW_GAP = 4
TEXT_LINE = 32


def row_centre(window_top, rows=0, text_lines=0):
    """The height of the centre of the row that follows `text_lines` lines of text and `rows` rows
    of widgets in the contents of a window whose top is at `window_top` (window pixels)."""
    return window_top + TITLE_BAR + PADDING + text_lines * (TEXT_LINE + ROW_GAP) + rows * (ROW + ROW_GAP) + ROW // 2


# A window the library has not seen before opens at (60, 60) and fits its contents: so do the main
# screen, the options, the credits and the level select in a run folder without a layout file.
FIRST_PLACE = 60
# Inside even the narrowest button ("Play", "Cool"), and clear of the resize grips that take the
# mouse in a window's bottom corners (32 pixels square) and overlap the last button's left end.
BUTTON_X = FIRST_PLACE + PADDING + 42
MAIN_SCREEN = {"Play": 0, "Level editor": 1, "Options": 2, "Credits": 3, "Quit": 4}


def first_place_button(row, text_lines=0):
    """A point inside the button on `row`, below `text_lines` lines of text, of a window at (60, 60)."""
    return BUTTON_X, row_centre(FIRST_PLACE, row, text_lines)


class Failure(Exception):
    pass


# How long a wait for a few frames may take before the game counts as stalled: far beyond the
# slowest frame of a busy machine.
FRAME_TIMEOUT = 120.0


class FrameCounter:
    """The frames that a window has shown since the counter started, read from count-frames."""

    def __init__(self, window, environment):
        tool = os.environ.get("LEDROW_COUNT_FRAMES")
        if not tool:
            raise Failure("LEDROW_COUNT_FRAMES does not name the frame counter (tools/count-frames)")
        self.count = 0
        self.ended = False
        self.ready = False
        self.changed = threading.Condition()
        self.process = subprocess.Popen([tool, window], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                        stdin=subprocess.DEVNULL, text=True, env=environment)
        threading.Thread(target=self._read, daemon=True).start()
        with self.changed:
            if not self.changed.wait_for(lambda: self.ready or self.ended, FRAME_TIMEOUT) or not self.ready:
                raise Failure("the frame counter did not start on window %s" % window)

    def _read(self):
        for line in self.process.stdout:
            with self.changed:
                if line.strip() == "ready":
                    self.ready = True
                else:
                    self.count = int(line)
                self.changed.notify_all()
        with self.changed:
            self.ended = True
            self.changed.notify_all()

    def wait(self, frames):
        """Waits until `frames` more frames have been shown. False when the window went first."""
        with self.changed:
            target = self.count + frames
            if not self.changed.wait_for(lambda: self.count >= target or self.ended, FRAME_TIMEOUT):
                raise Failure("the game drew no %d frames in %d seconds" % (frames, FRAME_TIMEOUT))
            return self.count >= target

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
        self.process.wait()
        self.process.stdout.close()


def run(*command, environment=None):
    return subprocess.run(command, check=True, capture_output=True, text=True, env=environment).stdout


def read(path):
    """The text of `path`, or "" while it does not exist."""
    try:
        with open(path, encoding="utf-8", errors="replace") as file:
            return file.read()
    except OSError:
        return ""


def wait_for(condition, what, timeout=20.0):
    """Polls `condition` until it answers something true, which is returned; a slow machine makes
    a slow wait, and only the time-out fails."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.02)
    raise Failure("timed out waiting for " + what)


def expect(condition, message):
    if not condition:
        raise Failure(message)


def standard_deviation(image):
    """Near 0 for a blank screenshot."""
    return float(run("identify", "-format", "%[fx:standard_deviation]", image))


def region_pixels(image, left, top, width, height):
    """The region's pixels of a screenshot as bytes, red, green and blue for each, row by row."""
    return subprocess.run(["convert", image, "-crop", "%dx%d+%d+%d" % (width, height, left, top), "+repage",
                           "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout


class LogCursor:
    """Waits for lines that appear in a log file after the last line waited for."""

    def __init__(self, path):
        self.path = path
        self.seen = 0

    def wait(self, *texts, timeout=20.0):
        """Waits for a line holding one of `texts`; answers that line."""
        def found():
            lines = read(self.path).splitlines()
            for index in range(self.seen, len(lines)):
                if any(text in lines[index] for text in texts):
                    self.seen = index + 1
                    return lines[index]
            return None
        return wait_for(found, " or ".join("%r" % text for text in texts) + " in " + self.path, timeout)


class Game:
    """One game process in `folder` on `display` (by default the current folder and display).
    Its standard output and error go to "game-stdout.txt" and "game-stderr.txt" there. Points
    are in game-window pixels. Scripts set the class attributes below in a subclass where their
    scenarios were tuned to other values.

    Input is paced by the game's frames: the window library hands the game what X delivered once a
    frame, after drawing it, and the user-interface library reads the pointer's place and the
    buttons and keys held at the start of the next, so a move, press or release is taken once two
    frames have been drawn after it. Holds last a number of frames, never a time."""

    # Where the mouse rests after a click, away from every user-interface window.
    RESTING_POINT = (1000, 600)
    # The default time-out of the waits for the window and for log lines, seconds.
    WAIT_TIMEOUT = 20.0
    # Frames after an input until the game has taken it: it reads the input at the end of one
    # frame and acts on it in the next; the first frame counted may be one drawn before the input
    # came, which a busy counter reports late.
    TAKEN = 3
    # Frames for a window that has just appeared to fit its contents and be drawn so.
    FITTED = 3

    def __init__(self, binary, folder=None, display=None, environment=None, name="game"):
        self.name = name
        self.folder = folder if folder is not None else os.getcwd()
        if environment is None and display is not None:
            environment = dict(os.environ, DISPLAY=display)
        self.environment = environment
        self.stdout = open(os.path.join(self.folder, "game-stdout.txt"), "w")
        self.stderr = open(os.path.join(self.folder, "game-stderr.txt"), "w")
        self.process = subprocess.Popen([binary], cwd=self.folder, env=self.environment, stdin=subprocess.DEVNULL,
                                        stdout=self.stdout, stderr=self.stderr)
        self.window = None
        self.frames = None
        self.screens = LogCursor(self.path("Verbose_log.txt"))

    def x(self, *command):
        """Runs an X client (xdotool, import) on the game's display."""
        return run(*command, environment=self.environment)

    def path(self, name):
        return os.path.join(self.folder, name)

    def log(self, channel="Info"):
        return read(self.path(channel + "_log.txt"))

    def ended(self):
        return self.process.poll() is not None

    def wait_for_line(self, text, timeout=None, channel="Info"):
        """Waits until the log holds `text`; fails at once when the game ends first."""
        wait_for(lambda: text in self.log(channel) or self.ended(), "%r in the %s's %s log" % (text, self.name, channel),
                 timeout if timeout is not None else self.WAIT_TIMEOUT)
        if text not in self.log(channel):
            raise Failure("the %s ended (exit code %r) before logging %r" % (self.name, self.process.returncode, text))

    def wait_for_screen(self, name):
        """Waits until the game goes to the screen `name` ("main screen", "level select",
        "playing", "level editor", "options", "credits") and has drawn its windows fitted. Each
        change of screen is waited for once, in order: a screen shown twice is waited for twice."""
        self.screens.wait("Screen: %s." % name, timeout=self.WAIT_TIMEOUT)
        self.settle(self.FITTED)

    def settle(self, frames, may_end=False):
        """Waits until the game has drawn `frames` more frames; a game that ends first fails the
        wait unless `may_end`."""
        if not self.frames.wait(frames) and not may_end:
            self.process.poll()
            raise Failure("the %s ended (exit code %r) while it was awaited" % (self.name, self.process.returncode))

    def wait_until_shown(self):
        """Waits for the window and the end of start-up."""
        def find_window():
            if self.ended():
                raise Failure("the %s ended during start-up with exit code %d" % (self.name, self.process.returncode))
            found = subprocess.run(["xdotool", "search", "--name", "^%s$" % WINDOW_NAME], capture_output=True,
                                   text=True, env=self.environment).stdout.split()
            return found[0] if found else None
        self.window = wait_for(find_window, "the %s's window" % self.name, self.WAIT_TIMEOUT)
        self.frames = FrameCounter(self.window, self.environment)
        # The post effects are loaded last; on a busy machine building them takes a while.
        self.wait_for_line("post effect(s) from Effects/.", 60.0)
        self.wait_for_screen("main screen")

    def geometry(self):
        """The window's (left, top, width, height) on the screen."""
        values = {}
        for line in self.x("xdotool", "getwindowgeometry", "--shell", self.window).splitlines():
            key, _, value = line.partition("=")
            values[key] = int(value) if value.isdigit() else value
        return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]

    def origin(self):
        return self.geometry()[:2]

    def mousemove(self, x, y):
        """The xdotool command that moves the pointer to (x, y) of the window."""
        left, top = self.origin()
        return ["xdotool", "mousemove", str(int(left + x)), str(int(top + y))]

    def move_to(self, x, y):
        self.x(*self.mousemove(x, y))
        self.settle(self.TAKEN)

    def rest(self):
        """Moves the mouse to rest, so that nothing is hovered in the next screenshot (which waits
        for the frames that show it)."""
        self.x(*self.mousemove(*self.RESTING_POINT))

    def click(self, x, y, then_rest=True):
        """Clicks a user-interface item at (x, y) and waits until the game has taken the press
        and the release; then (unless the click ends the game) moves the mouse to rest. The
        user-interface library reads the pointer's place in the frame that takes the press, so
        the move and the click may come together; the editor's world, which takes the press as
        it comes, needs `press`."""
        self.x(*self.mousemove(x, y), "click", "1")
        # The press is taken in one frame and the release, which fires a button, in the next.
        self.settle(self.TAKEN + 1, may_end=not then_rest)
        if then_rest:
            self.rest()

    def press(self, x, y, button=1):
        """A press and a release in frames of their own, as a hand makes them, for what reads the
        buttons once per frame and must see the press."""
        self.move_to(x, y)
        self.x("xdotool", "mousedown", str(button))
        self.settle(self.TAKEN)
        self.x("xdotool", "mouseup", str(button))
        self.settle(self.TAKEN)

    def tap(self, key):
        """Presses and releases `key` at once, for what takes key presses as they come (the
        editor's keys); waits until the game has had them."""
        self.x("xdotool", "key", key)
        self.settle(self.TAKEN)

    @contextlib.contextmanager
    def holding(self, key):
        """Holds `key` down while the block runs; it is released and taken after."""
        self.x("xdotool", "keydown", key)
        try:
            yield
        finally:
            self.x("xdotool", "keyup", key)
            self.settle(self.TAKEN, may_end=True)

    def hold(self, key, frames):
        """Holds `key` down for `frames` frames of the game: so many steps of play."""
        with self.holding(key):
            self.settle(frames)

    def type(self, text, delay_ms=60):
        """Types `text` into the window; the characters are taken in the frames after."""
        self.x("xdotool", "type", "--delay", str(delay_ms), "--window", self.window, text)
        self.settle(self.TAKEN)

    def screenshot(self, name, settled=True):
        """Takes the whole screen into `name` in the game's folder, once the frames that show
        what was done before are drawn (unless not `settled`: the screen as it is, even of a game
        that has ended); answers its path."""
        if settled:
            self.settle(self.TAKEN)
        path = self.path(name)
        self.x("import", "-window", "root", path)
        return path

    def wait_for_exit(self, timeout=15.0):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the %s did not end" % self.name)

    def close(self, close_tool, timeout=15.0):
        """Closes the window as a window manager would and waits for the game's exit code."""
        self.x(close_tool, WINDOW_NAME)
        return self.wait_for_exit(timeout)

    def stop(self):
        if not self.ended():
            self.process.kill()
            self.process.wait()
        if self.frames is not None:
            self.frames.stop()
        self.stdout.close()
        self.stderr.close()


def run_scenario(scenario, passed, logs=(), tail=None, notes=()):
    """Runs `scenario()`; on a failure prints it, `notes` and the end (`tail` characters, or all)
    of each file in `logs`. Answers the script's exit code."""
    try:
        scenario()
    except (Failure, subprocess.CalledProcessError) as failure:
        print("FAILED: %s" % failure)
        for note in notes:
            print(note)
        for log in logs:
            text = read(log)
            print("--- %s\n%s" % (log, text if tail is None else text[-tail:]))
        return 1
    print(passed)
    return 0
