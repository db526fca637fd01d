#pragma once

#include <QRegularExpression>
#include <QTest>

// Called first in every test's initTestCase(): any Qt warning that a test did not
// announce with QTest::ignoreMessage() fails that test.
inline void failOnAnyWarning()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}
