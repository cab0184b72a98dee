#!/usr/bin/python3
"""Runs an async script in frontend/dist's page in a WebKitGTK view, the
program's own engine, once the page's poses are ready, and prints what it
returns (a string) on standard output. Needs an X display (tests/lib/with-xvfb);
GDK_SCALE sets the pixel ratio.

    webkitgtk.py DIST < SCRIPT    # SCRIPT: the body of an async function
"""
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GLib, Gtk, WebKit2  # noqa: E402

READY = "return Object.values(poses).every(Boolean);"


def main():
    dist = os.path.abspath(sys.argv[1])
    script = sys.stdin.read()
    status = {"code": 1}
    window = Gtk.Window()
    window.set_default_size(300, 300)
    view = WebKit2.WebView()
    settings = view.get_settings()
    # The page reads back its own canvas, drawn from files beside it.
    settings.set_allow_file_access_from_file_urls(True)
    settings.set_allow_universal_access_from_file_urls(True)
    window.add(view)
    window.show_all()

    def finished(view, result):
        try:
            value = view.call_async_javascript_function_finish(result)
            sys.stdout.write(value.to_string())
            status["code"] = 0
        except GLib.Error as error:
            print("webkitgtk.py: the script failed:", error.message, file=sys.stderr)
        Gtk.main_quit()

    def poll():
        def ready(view, result):
            try:
                if view.call_async_javascript_function_finish(result).to_boolean():
                    view.call_async_javascript_function(script, -1, None, None, None, None, finished)
                    return
            except GLib.Error:
                pass
            GLib.timeout_add(100, poll)

        view.call_async_javascript_function(READY, -1, None, None, None, None, ready)
        return False

    def load_changed(view, event):
        if event == WebKit2.LoadEvent.FINISHED:
            poll()

    view.connect("load-changed", load_changed)
    view.load_uri("file://" + os.path.join(dist, "index.html"))

    def give_up():
        print("webkitgtk.py: no answer within 60 s", file=sys.stderr)
        Gtk.main_quit()

    GLib.timeout_add_seconds(60, give_up)
    Gtk.main()
    return status["code"]


if __name__ == "__main__":
    sys.exit(main())
