#!/usr/bin/python3
"""The window as a screen reader sees it over the accessibility bus (AT-SPI).

Run inside a D-Bus session and a virtual display, as ctest does:
    dbus-run-session -- xvfb-run -a /usr/bin/python3 accessibility_bus.py PATH/TO/ovrix-monitor
Starts the program with its virtual heater, opens the port, and checks what the bus tells:
every tile by its title with its value as description (the heater's, once it sends), the buttons
drawn as emoji and the display switch by name, and the sidebar's items as page tabs that a press
selects. Exits 0 when all holds, 1 with the reasons otherwise.
"""

import os
import subprocess
import sys
import tempfile
import time

import pyatspi

TIMEOUT = 60


def wait_for(check, seconds=TIMEOUT):
    """Polls check() until it gives something true or the time is over."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = check()
        if found:
            return found
        time.sleep(0.25)
    return None


def walk(node):
    """Every accessible below node, node included."""
    yield node
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            yield from walk(child)


def find_application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        if application is not None and application.get_process_id() == pid:
            return application
    return None


def named(application, name, role=None):
    for node in walk(application):
        if node.name == name and (role is None or node.getRole() == role):
            return node
    return None


def main():
    program = sys.argv[1]
    failures = []
    environment = dict(os.environ, QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    with tempfile.TemporaryDirectory() as folder:
        process = subprocess.Popen(
            [program, "--demo", "--view", "tiles", "--page", "main", "--connect"],
            cwd=folder, env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            application = wait_for(lambda: find_application(process.pid))
            if application is None:
                print("the program never appeared on the accessibility bus")
                return 1

            serial = wait_for(lambda: named(application, "Серийный номер"))
            if serial is None:
                failures.append("no tile named \"Серийный номер\"")
            elif not wait_for(lambda: serial.description == "115.1234567"):
                failures.append("the serial number tile tells %r, not the heater's value"
                                % serial.description)
            for title in ("Изделие", "Стадия", "Темп. жидк.", "Напряжение", "Неисправности"):
                tile = named(application, title)
                if tile is None:
                    failures.append("no tile named %r" % title)
                elif not tile.description or tile.description == "—":
                    failures.append("the tile %r tells no value" % title)

            for name in ("Сохранить лог", "Сохранить лог как...", "Режим отображения: плитки"):
                if named(application, name) is None:
                    failures.append("nothing named %r" % name)

            tab = named(application, "Графики", pyatspi.ROLE_PAGE_TAB)
            if tab is None:
                failures.append("no page tab named \"Графики\"")
            else:
                actions = tab.queryAction()
                names = [actions.getName(index).lower() for index in range(actions.nActions)]
                if "press" not in names:
                    failures.append("the page tab cannot be pressed: %r" % names)
                else:
                    actions.doAction(names.index("press"))
                    if not wait_for(lambda: tab.getState().contains(pyatspi.STATE_SELECTED), 10):
                        failures.append("pressing \"Графики\" did not select it")
        finally:
            process.terminate()
            process.wait(10)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
