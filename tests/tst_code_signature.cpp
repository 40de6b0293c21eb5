#include "composition/app_release.h"
#include "pelmar_update_checker/native_updater.h"
#include "platform/graphics_backend.h"
#include "platform/installer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The authority that issued the publisher's certificate in sign_fixtures.sh.
const QString testRoot = u"CN=Quillory Test Root, O=Quillory Test, C=GB"_s;

} // namespace

Q_DECLARE_METATYPE(CodeSignature::State)

// The Authenticode check of a downloaded installer, over copies of a tiny executable that
// sign_fixtures.sh signed at test time with throwaway certificates.
class TestCodeSignature : public QObject
{
    Q_OBJECT

private slots:
    void readsAndJudgesTheSignature_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<CodeSignature::State>("state");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("issuer");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("the publisher") << u"publisher.exe"_s << CodeSignature::State::Valid
                                       << AppRelease::publisherSubject << testRoot << true;
        QTest::newRow("someone else") << u"other.exe"_s << CodeSignature::State::Valid << u"CN=Someone Else"_s
                                      << u"CN=Someone Else"_s << false;
        QTest::newRow("the publisher's name from another authority")
            << u"impostor.exe"_s << CodeSignature::State::Valid << AppRelease::publisherSubject
            << u"CN=Someone Else"_s << false;
        QTest::newRow("a byte changed") << u"changed.exe"_s << CodeSignature::State::Invalid << QString()
                                        << QString() << false;
        QTest::newRow("no signature") << u"unsigned.exe"_s << CodeSignature::State::Unsigned << QString()
                                      << QString() << false;
    }
    void readsAndJudgesTheSignature()
    {
        QFETCH(QString, file);
        QFETCH(CodeSignature::State, state);
        QFETCH(QString, subject);
        QFETCH(QString, issuer);
        QFETCH(bool, accepted);
        const QString folder = qEnvironmentVariable("QUILLORY_SIGNED_FIXTURES");
        if (folder.isEmpty())
            QSKIP("QUILLORY_SIGNED_FIXTURES names no folder of signed files (ctest's fixture makes it)");
        // The throwaway root is in no trusted store: real Windows refuses every signature chained to it
        // (CERT_E_UNTRUSTEDROOT), while Wine does not judge the root at all.
        if (!runsUnderWine() && state == CodeSignature::State::Valid)
            QSKIP("the throwaway root is not trusted here; this case needs Wine or a trusted test root");

        // Read as an update reads it: through a held copy in a private folder.
        QFile source(QDir(folder).filePath(file));
        QVERIFY2(source.open(QIODevice::ReadOnly), qPrintable(source.errorString()));
        QString error;
        const std::unique_ptr<InstallerFile> held = InstallerFile::create(m_temporary.path(), file, &error);
        QVERIFY2(held, qPrintable(error));
        QVERIFY(held->write(source.readAll()));
        QVERIFY2(held->hold(), qPrintable(held->errorString()));

        const CodeSignature signature = Installer::readSignature(*held);
        QCOMPARE(signature.state, state);
        QCOMPARE(signature.subject, subject);
        QCOMPARE(signature.issuer, issuer);
        if (state != CodeSignature::State::Valid)
            QVERIFY2(!signature.detail.isEmpty(), "a refused signature says why");
        const std::optional<QString> refusal =
            NativeUpdater::refusal(signature, AppRelease::publisherSubject, testRoot);
        QCOMPARE(!refusal.has_value(), accepted);
    }

private:
    QTemporaryDir m_temporary;
};

QTEST_GUILESS_MAIN(TestCodeSignature)
#include "tst_code_signature.moc"
