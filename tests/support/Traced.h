#pragma once

#include <QProcessEnvironment>

// The environment for a program run under strace. A sanitizer build's leak
// check cannot run under ptrace and fails the traced program at its exit; the
// same programs run with it everywhere else, so here it is switched off.
inline QProcessEnvironment tracedEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString options = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       options.isEmpty() ? QStringLiteral("detect_leaks=0")
                                         : options + QStringLiteral(":detect_leaks=0"));
    return environment;
}
