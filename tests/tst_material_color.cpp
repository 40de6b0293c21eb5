#include "pelmar_design/material_color/color_scheme.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using material_color::Argb;
using material_color::ColorScheme;

// The generator against vectors written by the reference implementation (see
// tools/material_color_vectors): every role of every seed, light and dark, to the exact ARGB value.
class TestMaterialColor : public QObject
{
    Q_OBJECT

    static Argb parseArgb(const QString &hex)
    {
        bool ok = false;
        const Argb value = hex.mid(1).toUInt(&ok, 16);
        if (!hex.startsWith(u'#') || !ok)
            qFatal("bad colour in the fixture: %s", qPrintable(hex));
        return value;
    }

private Q_SLOTS:
    void schemeMatchesReference_data()
    {
        QFile file(QStringLiteral(QUILLORY_TESTS_DIR "/fixtures/material_color_vectors.json"));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QJsonArray vectors = QJsonDocument::fromJson(file.readAll()).object().value(u"vectors"_s).toArray();
        QVERIFY(!vectors.isEmpty());

        QTest::addColumn<Argb>("seed");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QJsonObject>("expected");
        for (const QJsonValue &value : vectors) {
            const QJsonObject vector = value.toObject();
            const bool dark = vector.value(u"dark"_s).toBool();
            const QString name = vector.value(u"name"_s).toString() + (dark ? u" dark"_s : u" light"_s);
            QTest::newRow(qPrintable(name)) << parseArgb(vector.value(u"seed"_s).toString()) << dark
                                            << vector.value(u"colors"_s).toObject();
        }
    }

    void schemeMatchesReference()
    {
        QFETCH(Argb, seed);
        QFETCH(bool, dark);
        QFETCH(QJsonObject, expected);

        const ColorScheme scheme = ColorScheme::fromSeed(seed, dark);
        // Collect every wrong role, so that one run shows the whole pattern of a fault.
        QStringList wrong;
        const auto check = [&](const char *role, Argb actual) {
            const QJsonValue want = expected.value(QLatin1String(role));
            if (!want.isString()) {
                wrong << QString::fromLatin1(role) + u" (missing from the fixture)"_s;
                return;
            }
            if (parseArgb(want.toString()) != actual) {
                wrong << QString::fromLatin1(role) + u" expected "_s + want.toString() + u" got #"_s
                             + QString::number(actual, 16).toUpper();
            }
        };
#define CHECK_ROLE(role) check(#role, scheme.role);
        MATERIAL_COLOR_ROLES(CHECK_ROLE)
#undef CHECK_ROLE
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u"; "_s)));
    }
};

QTEST_GUILESS_MAIN(TestMaterialColor)
#include "tst_material_color.moc"
