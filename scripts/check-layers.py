#!/usr/bin/env python3
"""Fails when an #include crosses the layers the other way.

Every source file belongs to one library, named by where it lies:
<folder>/ is the folder's core, <folder>/render/ draws with Qt Gui, and
<folder>/ui/ shows windows; widgets/ is a ui library of its own and cli/ is
the command-line tool. The rules:

- a core file includes no Qt Gui, Widgets, PrintSupport or Help header;
- a file outside ui/ (and widgets/) includes no Qt Widgets header and no
  header of a ui/ folder or of widgets/;
- a file includes headers of its own library and of the libraries below it
  in LIBRARIES only: a folder never reaches a folder above it.

    scripts/check-layers.py --qt-include DIR [--root DIR]

DIR is Qt's include folder (the one holding QtCore/, QtGui/, ...). ARCHITECTURE.md
explains the order.
"""
import argparse
import os
import re
import sys

# Each library and the libraries right below it; a library may use anything
# it reaches through them. The ui libraries follow the core's order.
LIBRARIES = {
    'link': [],
    'logger': ['link'],
    'data': ['logger'],
    'base': ['data'],
    'herd': ['data'],
    'herd/render': ['herd', 'data/render'],
    'sim': ['base'],
    'station': ['base', 'herd'],
    'app': ['sim'],
    'data/render': ['data'],
    'herd/render': ['herd', 'data/render'],
    'app/render': ['app'],
    'cli': ['app', 'herd', 'station', 'data/render'],
    'widgets': [],
    'link/ui': ['link', 'widgets'],
    'logger/ui': ['logger', 'link/ui'],
    'data/ui': ['data/render', 'logger/ui'],
    'base/ui': ['base', 'data/ui'],
    'herd/ui': ['herd/render', 'base/ui'],
    'app/ui': ['app/render', 'base/ui', 'herd/ui'],
}
FOLDERS = ['app', 'base', 'cli', 'data', 'herd', 'link', 'logger', 'sim', 'station', 'widgets']
SOURCE = ('.cpp', '.h')
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
GUI_MODULES = {'QtGui', 'QtPrintSupport', 'QtHelp', 'QtSvg', 'QtOpenGL', 'QtCharts'}
# Qt Help counts as Gui: the help books use its engine and item models, not
# its widgets.
WIDGET_MODULES = {'QtWidgets', 'QtPrintSupport', 'QtCharts', 'QtOpenGLWidgets', 'QtSvgWidgets'}


def kind(library):
    if library == 'widgets' or library.endswith('/ui'):
        return 'ui'
    if library == 'cli' or library.endswith('/render'):
        return 'render'
    return 'core'


def library_of(path):
    """The library of a file, by its path from the top ('data/ui/X.h' -> 'data/ui')."""
    parts = path.split('/')
    if len(parts) < 2 or parts[0] not in FOLDERS:
        return None
    if len(parts) > 2 and parts[1] in ('ui', 'render'):
        return parts[0] + '/' + parts[1]
    return parts[0]


def reachable():
    """Each library with everything below it; fails on a circle in LIBRARIES."""
    below = {}

    def walk(library, path):
        if library in path:
            sys.exit('check-layers: LIBRARIES has a circle: ' + ' -> '.join(path + [library]))
        if library not in below:
            found = set()
            for lower in LIBRARIES[library]:
                found |= {lower} | walk(lower, path + [library])
            below[library] = found
        return below[library]

    for library in LIBRARIES:
        walk(library, [])
    return below


def qt_modules(qt_include):
    """Qt's header names (QWidget, qwidget.h) and the module of each."""
    modules = {}
    for module in sorted(os.listdir(qt_include)):
        folder = os.path.join(qt_include, module)
        if module.startswith('Qt') and os.path.isdir(folder):
            for name in os.listdir(folder):
                modules.setdefault(name, module)
    return modules


def check(root, modules):
    below = reachable()
    faults = []
    for folder in FOLDERS:
        for base, _, names in os.walk(os.path.join(root, folder)):
            for name in sorted(names):
                if not name.endswith(SOURCE):
                    continue
                path = os.path.relpath(os.path.join(base, name), root).replace(os.sep, '/')
                library = library_of(path)
                if library not in LIBRARIES:
                    faults.append(f'{path}: lies in no library ({library}): add its folder '
                                  'to scripts/check-layers.py')
                    continue
                text = open(os.path.join(root, path), encoding='utf-8').read()
                for m in INCLUDE.finditer(text):
                    line = text.count('\n', 0, m.start()) + 1
                    fault = judge(library, m.group(1), m.group(2), modules, below)
                    if fault:
                        faults.append(f'{path}:{line}: includes {m.group(2)}: {fault}')
    return faults


def judge(library, bracket, header, modules, below):
    if bracket == '<':
        module = header.split('/')[0] if '/' in header else modules.get(header)
        if module in WIDGET_MODULES and kind(library) != 'ui':
            return f'a widgets header outside ui/ ({module})'
        if module in GUI_MODULES and kind(library) == 'core':
            return f'Qt Gui in the core ({module})'
        return None
    if '/' not in header:
        return None  # beside the file: its own library
    target = library_of(header)
    if target is None or target == library:
        return None
    if kind(target) == 'ui' and kind(library) != 'ui':
        return 'a ui header outside ui/'
    if target not in below[library]:
        return f'{target} is not below {library}'
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--qt-include', required=True)
    parser.add_argument('--root', default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    args = parser.parse_args()
    modules = qt_modules(args.qt_include)
    if 'QWidget' not in modules or 'QObject' not in modules:
        sys.exit(f'check-layers: no Qt headers in {args.qt_include}')
    faults = check(args.root, modules)
    for fault in faults:
        print(fault)
    if faults:
        print(f'{len(faults)} include(s) against the layers; see ARCHITECTURE.md')
        return 1
    print('every include follows the layers')
    return 0


if __name__ == '__main__':
    sys.exit(main())
