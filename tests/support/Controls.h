#pragma once

#include <QObject>
#include <QPushButton>
#include <QString>

#include <gtest/gtest.h>

// A window's control, found by its objectName as context help finds it:
// the windows keep their controls to themselves. A name that is not there
// fails the test (and the null that comes back stops it at its first use).
template <typename Control = QPushButton>
Control* control(const QObject& window, const char* objectName)
{
    auto* found = window.findChild<Control*>(QString::fromLatin1(objectName));
    EXPECT_NE(found, nullptr) << "no " << objectName << " in " << window.metaObject()->className();
    return found;
}
template <typename Control = QPushButton>
Control* control(const QObject* window, const char* objectName)
{
    return control<Control>(*window, objectName);
}
