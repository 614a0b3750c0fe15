#!/usr/bin/env python3
"""Runs the layering check on scratch trees, one include per case, and compares its verdict.

Usage: check_layering_cases.py SCRIPT [QT_INCLUDE_DIR ...]
"""
import pathlib
import subprocess
import sys
import tempfile

# (file that includes, the include line, breach expected)
CASES = [
    ('core/data/Unit.cpp', '#include "maintenance/Maintenance.h"', True),
    ('core/data/Unit.cpp', '#include "companions/Delatch/DelatchRun.h"', True),
    ('core/Unit.h', '#include "exchange/ImportRun.h"', True),
    ('core/Unit.h', '#include "plugins/common/FieldRec.h"', True),
    ('platform/db/Unit.cpp', '#include "core/AppGlobals.h"', True),
    ('core/Unit.cpp', '#include <QTreeView>', True),
    ('core/Unit.cpp', '#include <QScrollBar>', True),
    ('core/Unit.cpp', '#include <qscrollbar.h>', True),
    ('core/Unit.cpp', '#include <QPrintDialog>', True),
    ('core/Unit.cpp', '#include <QtWidgets/QLineEdit>', True),
    ('platform/report/Unit.cpp', '#include <QPrinter>', True),
    ('core/Unit.cpp', '#include "core/Other.h"', False),
    ('core/Unit.cpp', '#include "platform/db/Query.h"', False),
    ('core/Unit.cpp', '#include "Unit.moc"', False),
    ('core/Unit.cpp', '#include <QFont>', False),
    ('core/Unit.cpp', '#include <QAction>', False),
    ('core/Unit.cpp', '#include <QtGui/QPainter>', False),
    ('windows/Unit.cpp', '#include <QTreeView>', False),
    # Every include that runs up the order of the folders is a breach; down or beside itself is not.
    ('forms/Unit.cpp', '#include "widgets/PickDate.h"', True),
    ('forms/Unit.h', '#include "windows/main/Main.h"', True),
    ('widgets/Unit.cpp', '#include "maintenance/Maintenance.h"', True),
    ('widgets/help/Unit.cpp', '#include "windows/dialogs/Bugs.h"', True),
    ('widgets/Unit.cpp', '#include "plugins/common/AnsiText.h"', True),
    ('maintenance/Unit.cpp', '#include "reports/Preview.h"', True),
    ('maintenance/Unit.cpp', '#include "exchange/ImportRun.h"', True),
    ('reports/Unit.cpp', '#include "exchange/ImportRun.h"', True),
    ('exchange/Unit.cpp', '#include "reports/Preview.h"', True),
    ('reports/Unit.cpp', '#include "windows/records/RecList.h"', True),
    ('exchange/Unit.h', '#include "windows/main/Main.h"', True),
    ('windows/Unit.cpp', '#include "app/Start.h"', True),
    ('companions/Delatch/Unit.cpp', '#include "widgets/PickDate.h"', True),
    ('companions/Delatch/Unit.cpp', '#include "windows/main/Main.h"', True),
    ('plugins/commasep/Unit.cpp', '#include "core/AppGlobals.h"', True),
    ('plugins/commasep/Unit.cpp', '#include "exchange/EIPlugin.h"', True),
    ('forms/Unit.cpp', '#include "core/data/DADataMod.h"', False),
    ('widgets/Unit.cpp', '#include "forms/FormBase.h"', False),
    ('maintenance/Unit.cpp', '#include "widgets/help/HelpContext.h"', False),
    ('maintenance/Unit.cpp', '#include "plugins/common/AnsiText.h"', False),
    ('exchange/Unit.cpp', '#include "plugins/common/EIInterface.h"', False),
    ('reports/Unit.cpp', '#include "maintenance/Maintenance.h"', False),
    ('windows/Unit.cpp', '#include "reports/Preview.h"', False),
    ('windows/Unit.cpp', '#include "exchange/ImportWizard.h"', False),
    ('app/Unit.cpp', '#include "windows/main/Main.h"', False),
    ('companions/Delatch/Unit.cpp', '#include "forms/FormBase.h"', False),
    ('plugins/commasep/Unit.cpp', '#include "plugins/common/AnsiText.h"', False),
]


def verdict(script, qt_dirs, file, line):
    with tempfile.TemporaryDirectory() as scratch:
        root = pathlib.Path(scratch)
        for folder in ('platform', 'core', 'forms', 'widgets', 'maintenance', 'reports', 'exchange', 'windows',
                       'app', 'companions', 'plugins'):
            (root / folder).mkdir()
        path = root / file
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(line + '\n')
        run = subprocess.run([sys.executable, script, str(root), *qt_dirs], capture_output=True, text=True)
        return run.returncode, run.stdout


def main():
    script, qt_dirs = sys.argv[1], sys.argv[2:]
    passed = failed = 0
    for file, line, breach in CASES:
        code, out = verdict(script, qt_dirs, file, line)
        if code == (1 if breach else 0):
            passed += 1
        else:
            failed += 1
            print(f'FAIL {file}: {line}: exit {code}, expected {1 if breach else 0}\n{out}')
    print(f'{passed} passed, {failed} failed')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
