#include "composition/app_release.h"
#include "pelmar_update_checker/native_updater.h"
#include "platform/installer.h"

#include <QDir>
#include <QTest>

#include <qt_windows.h>

using namespace Qt::StringLiterals;

namespace {

// Wine answers to this ntdll export; Windows does not have it.
bool underWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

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
        QTest::addColumn<QString>("signer");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("the publisher") << u"publisher.exe"_s << CodeSignature::State::Valid << AppRelease::publisherIdentity
                                       << true;
        QTest::newRow("someone else") << u"other.exe"_s << CodeSignature::State::Valid << u"Someone Else"_s << false;
        QTest::newRow("a byte changed") << u"changed.exe"_s << CodeSignature::State::Invalid << QString() << false;
        QTest::newRow("no signature") << u"unsigned.exe"_s << CodeSignature::State::Unsigned << QString() << false;
    }
    void readsAndJudgesTheSignature()
    {
        QFETCH(QString, file);
        QFETCH(CodeSignature::State, state);
        QFETCH(QString, signer);
        QFETCH(bool, accepted);
        const QString folder = qEnvironmentVariable("QUILLORY_SIGNED_FIXTURES");
        if (folder.isEmpty())
            QSKIP("QUILLORY_SIGNED_FIXTURES names no folder of signed files (ctest's fixture makes it)");
        // The throwaway root is in no trusted store: real Windows refuses every signature chained to it
        // (CERT_E_UNTRUSTEDROOT), while Wine does not judge the root at all.
        if (!underWine() && state == CodeSignature::State::Valid)
            QSKIP("the throwaway root is not trusted here; this case needs Wine or a trusted test root");

        const CodeSignature signature = Installer::readSignature(QDir(folder).filePath(file));
        QCOMPARE(signature.state, state);
        QCOMPARE(signature.signer, signer);
        if (state != CodeSignature::State::Valid)
            QVERIFY2(!signature.detail.isEmpty(), "a refused signature says why");
        const std::optional<QString> refusal = NativeUpdater::refusal(signature, AppRelease::publisherIdentity);
        QCOMPARE(!refusal.has_value(), accepted);
    }
};

QTEST_GUILESS_MAIN(TestCodeSignature)
#include "tst_code_signature.moc"
