# Reads the settings dialog back through AT-SPI, as a screen reader does:
# prints one line per accessible object of the program's dialog,
# "role|name|description", for the reader_e2e.sh checks. Usage:
#   atspi_dialog.py APPLICATION_NAME DIALOG_NAME SECONDS
import sys
import time

import pyatspi


def find_dialog(application_name, dialog_name):
    desktop = pyatspi.Registry.getDesktop(0)
    for application in desktop:
        if application is None or application.name.lower() != application_name.lower():
            continue
        for window in application:
            if window is not None and window.name == dialog_name:
                return window
    return None


def walk(node, depth=0):
    if node is None or depth > 12:
        return
    print("%s|%s|%s" % (node.getRoleName(), node.name, node.description))
    for child in node:
        walk(child, depth + 1)


def main():
    application_name, dialog_name, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
    deadline = time.monotonic() + seconds
    dialog = find_dialog(application_name, dialog_name)
    while dialog is None and time.monotonic() < deadline:
        time.sleep(0.2)
        dialog = find_dialog(application_name, dialog_name)
    if dialog is None:
        print("no dialog '%s' of '%s' on the accessibility bus" % (dialog_name, application_name), file=sys.stderr)
        return 1
    walk(dialog)
    return 0


sys.exit(main())
