#!/usr/bin/env python3
"""scripts/check-layers.py finds each kind of include against the layers in a
small tree made for the case, and passes a tree that follows them.

    check_layers_test.py PATH/TO/check-layers.py
"""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = None

# A tree that follows the layers: a core file below its folder's ui, a
# render file, a ui file using a lower folder's ui and the shared widgets.
GOOD = {
    'link/Exchange.h': '#include <QObject>\n',
    'link/ui/CCOMChooseDlg.h': '#include <QWidget>\n#include "link/Exchange.h"\n',
    'logger/LoggerStatus.h': '#include "link/Exchange.h"\n#include <QtCore/QString>\n',
    'data/DataFile.cpp': '#include "logger/LoggerStatus.h"\n#include "Local.h"\n',
    'data/render/PaneDrawing.cpp': '#include <QPainter>\n#include "data/DataFile.h"\n',
    'data/ui/CVelmoraView.cpp': ('#include <QWidget>\n#include "data/render/PaneDrawing.h"\n'
                                 '#include "link/ui/CCOMChooseDlg.h"\n#include "widgets/CLed.h"\n'),
    'data/ui/COmbrelRepeater.cpp': '#include "data/ui/CVelmoraView.h"\n#include "logger/ui/Dlg.h"\n',
    'logger/ui/Dlg.h': '#include <QDialog>\n#include "link/ui/CCOMChooseDlg.h"\n',
    'widgets/CLed.h': '#include <QWidget>\n',
    'cli/main.cpp': '#include <QGuiApplication>\n#include "data/render/PaneDrawing.h"\n',
}

# Each bad case: the file added to the good tree, and what the check says.
BAD = [
    ('Qt Gui in a core file', 'logger/Bad.cpp', '#include <QPainter>\n', 'Qt Gui in the core'),
    ('Qt Gui by its module path', 'data/Bad.h', '#include <QtGui/QImage>\n', 'Qt Gui in the core'),
    ('a widget in a render file', 'data/render/Bad.cpp', '#include <QWidget>\n',
     'a widgets header outside ui/'),
    ('a widget in the command-line tool', 'cli/Bad.cpp', '#include <QDialog>\n',
     'a widgets header outside ui/'),
    ('a ui header in a core file', 'data/Bad.cpp', '#include "data/ui/CVelmoraView.h"\n',
     'a ui header outside ui/'),
    ('a shared widget in a core file', 'base/Bad.cpp', '#include "widgets/CLed.h"\n',
     'a ui header outside ui/'),
    ('a render header in a core file', 'base/Bad.cpp', '#include "data/render/PaneDrawing.h"\n',
     'data/render is not below base'),
    ('a core folder above', 'logger/Bad.cpp', '#include "data/DataFile.h"\n',
     'data is not below logger'),
    ('a ui folder above', 'logger/ui/Bad.cpp', '#include "data/ui/CVelmoraView.h"\n',
     'data/ui is not below logger/ui'),
    ('the application from a subsystem', 'base/Bad.cpp', '#include "app/HelpFiles.h"\n',
     'app is not below base'),
]


def make_tree(root, files):
    qt = os.path.join(root, 'qt')
    for module, headers in {'QtCore': ['QObject', 'QString'],
                            'QtGui': ['QPainter', 'QImage', 'QGuiApplication'],
                            'QtWidgets': ['QWidget', 'QDialog']}.items():
        os.makedirs(os.path.join(qt, module))
        for header in headers:
            open(os.path.join(qt, module, header), 'w').close()
    for path, text in files.items():
        full = os.path.join(root, 'src', path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w') as f:
            f.write(text)
    return subprocess.run([sys.executable, CHECK, '--qt-include', qt, '--root',
                           os.path.join(root, 'src')], capture_output=True, text=True)


class CheckLayersTest(unittest.TestCase):
    def test_a_tree_that_follows_the_layers_passes(self):
        with tempfile.TemporaryDirectory() as root:
            run = make_tree(root, GOOD)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)

    def test_each_include_against_the_layers_fails_and_is_named(self):
        for case, path, text, message in BAD:
            with self.subTest(case), tempfile.TemporaryDirectory() as root:
                run = make_tree(root, {**GOOD, path: '#include <QObject>\n' + text})
                self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
                self.assertIn(f'{path}:2: includes', run.stdout)
                self.assertIn(message, run.stdout)
                self.assertEqual(run.stdout.count(': includes '), 1, run.stdout)


if __name__ == '__main__':
    CHECK = sys.argv.pop(1)
    unittest.main()
