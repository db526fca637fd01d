#pragma once

#include <QRegularExpression>
#include <QTest>

// Called in every test's init(): any Qt warning that a test did not announce with
// QTest::ignoreMessage() fails the running test function. The offscreen platform's note
// that it cannot pass size hints to a window system is platform noise, not a fault.
inline void failOnAnyWarning()
{
    QTest::failOnWarning(
        QRegularExpression(QStringLiteral("^(?!This plugin does not support propagateSizeHints\\(\\)$)")));
}
