// The transfer window's logic against a scripted control: the state table, the chunk
// loop, the failure numbers, the time-out, the FTP route and the proxy settings, each
// in the orders and corner cases a real network produces only by chance.
#include "net/InternetTransfer.h"

#include "base/FileTable.h"
#include "base/Seam.h"
#include "base/cSHAREDSettings.h"
#include "base/cSharedLogging.h"
#include "net/cSharedEncrypt.h"
#include "support/QStringPrinter.h"
#include "support/ScriptedInetControl.h"
#include "support/TempProgramFolder.h"
#include "support/TransferEvents.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTimer>

#include <cerrno>
#include <gtest/gtest.h>

namespace {

class Transfer : public ::testing::Test
{
protected:
    TempProgramFolder folder;
    ScriptedInetControl::Scope scope;
    InternetTransfer t;
    ScriptedInetControl &c = *scope.last();
    TransferEvents events { t };
    QString target = folder.file("my book.zip");

    QByteArray targetBytes() const
    {
        QFile f(target);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    bool targetExists() const { return QFile::exists(target); }
    // The hidden files a download writes before it becomes the target.
    QStringList partials() const
    {
        return QDir(folder.path()).entryList({ ".orlin-part-*" }, QDir::Files | QDir::Hidden);
    }
    QString logText()
    {
        Log().WriteActionsToLog();
        return QString::fromUtf8(folder.readBytes("log.txt"));
    }
};

TEST_F(Transfer, ConnectionStatesBecomeStatusTextAndLabels)
{
    t.DownloadFile("http://example.org/a.txt", target, true);
    EXPECT_EQ(t.FileText(), target);
    ASSERT_EQ(c.calls.size(), 1);
    EXPECT_EQ(c.calls[0].url, "http://example.org/a.txt");
    EXPECT_EQ(c.calls[0].operation, "GET");
    EXPECT_TRUE(t.timerActive());

    c.raise({ 1, 2, 3, 4, 5, 6, 7 });
    EXPECT_EQ(events.lines,
              (QStringList { "Status: Resolving host", "Status: Resolved host",
                             "Status: Connecting", "Status: Connected", "Receiving" }));
    EXPECT_EQ(t.ProgressText(), "Receiving Response");

    // Quiet transfers still report their failures, with the control's own words.
    events.lines.clear();
    t.SuppressAllButErrors = true;
    t.DownloadFile("http://example.org/b.txt", target, true);
    c.responseInfo = "The server's address could not be found (b).";
    c.raise({ 1, 2, 3, 4, 11 });
    EXPECT_EQ(events.lines,
              (QStringList { "Status: The server's address could not be found (b).",
                             "Error: The server's address could not be found (b)." }));
    EXPECT_EQ(t.ProgressText(), "Error");
    EXPECT_FALSE(t.timerActive());
    EXPECT_FALSE(targetExists());
}

TEST_F(Transfer, TheBodyIsWrittenAndReportedWhateverTheServerSays)
{
    const QByteArray kb(1024, 'x');
    struct Case
    {
        const char *name;
        bool getSize;
        const char *contentLength;
        bool sizeState; // whether 8 comes before 12
        QList<QByteArray> chunks;
        QStringList progress;
        QString finalStatus;
        qint64 expected;
    };
    const Case cases[] = {
        { "announced size",
          true,
          "3072",
          true,
          { kb, kb, kb },
          { "33 1 kb of 3 kb (33%)" },
          "Downloaded 3.00 kb (100%)",
          3072 },
        { "no Content-Length",
          true,
          "",
          true,
          { kb, kb },
          { "100 Downloaded 1.00kb" },
          "Downloaded 2.00 kb (100%)",
          -1 },
        { "size not asked for",
          false,
          "1024",
          true,
          { kb },
          { "100 Downloaded 1.00kb" },
          "Downloaded 1.00 kb (100%)",
          -1 },
        { "completion without state 8",
          true,
          "3072",
          false,
          { kb, "tail" },
          { "100 Downloaded 1.00kb" },
          "Downloaded 1.00 kb (100%)",
          -1 },
        { "a last chunk of one byte",
          true,
          "1025",
          true,
          { kb, "z" },
          { "100 1 kb of 1 kb (100%)" },
          "Downloaded 1.00 kb (100%)",
          1025 },
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        InternetTransfer fresh;
        ScriptedInetControl &control = *scope.last();
        TransferEvents e(fresh);
        fresh.DownloadFile("http://example.org/f", target, k.getSize);
        if (*k.contentLength)
            control.headers["Content-Length"] = k.contentLength;
        control.chunks = k.chunks;
        if (k.sizeState)
            control.raise({ 7, 8, 12 });
        else
            control.raise({ 7, 12 });
        QByteArray all;
        for (const QByteArray &chunk : k.chunks)
            all += chunk;
        EXPECT_EQ(targetBytes(), all);
        EXPECT_EQ(e.only("Progress: "), k.progress);
        EXPECT_EQ(e.lines.mid(e.lines.size() - 2),
                  (QStringList { "Status: " + k.finalStatus, "Finished" }));
        EXPECT_EQ(fresh.ExpectedFilesize(), k.expected);
        // The body already on its way is read once; nothing is asked for twice.
        EXPECT_EQ(control.calls.size(), 1);
        EXPECT_FALSE(fresh.timerActive());
    }
}

TEST_F(Transfer, OpenUrlKeepsEveryByteAndBlankOfTheText)
{
    // A blank at a chunk's edge and a one-byte last chunk both belong to the page.
    QTimer::singleShot(0, &t, [&] {
        c.chunks = { QByteArray("  <html>caf") + "\xc3", "\xa9 ", "z" };
        c.raise({ 7, 8, 12 });
    });
    EXPECT_EQ(t.OpenURL("http://example.org/page", false), QString::fromUtf8("<html>café z"));
    // Quiet: only the closing line, which is raised whatever the flags say.
    EXPECT_EQ(events.only("Status: "), QStringList { "Downloaded 0.01 kb (100%)" });
    EXPECT_EQ(events.lines.last(), "Finished");
}

TEST_F(Transfer, FailureNumbersAreDistinctAndTheSilentRetryHappensOnce)
{
    struct Case
    {
        int number;
        int failures; // how many attempts fail in a row
        QString error; // empty: the download succeeds
    };
    const Case cases[] = {
        { 35756, 1, "" },
        { 35756, 2,
          "The download of http://example.org/f broke off before the whole file arrived." },
        { 35761, 1, "Download timed out. Please try again." },
        { 35764, 1, "Download failed. Please try again." },
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.number);
        SCOPED_TRACE(k.failures);
        QFile::remove(target);
        InternetTransfer fresh;
        ScriptedInetControl &control = *scope.last();
        TransferEvents e(fresh);
        fresh.DownloadFile("http://example.org/f", target, true);
        for (int attempt = 0; attempt < 2; ++attempt) {
            const bool fails = attempt < k.failures;
            control.chunks = { QByteArray(1024, char('a' + attempt)) };
            control.failure.reset();
            if (fails)
                control.failure = Failure(k.number, "broke off");
            control.raise({ 7, 8, 12 });
            if (!fails || !e.lines.filter("Error").isEmpty())
                break;
        }
        if (k.error.isEmpty()) {
            EXPECT_EQ(e.lines.last(), "Finished");
            EXPECT_EQ(control.calls.size(), 2);
            EXPECT_EQ(targetBytes(), QByteArray(1024, 'b')) << "only the second attempt's body";
        } else {
            EXPECT_EQ(e.only("Error: "), QStringList { k.error });
            EXPECT_EQ(control.calls.size(), k.failures);
            EXPECT_FALSE(targetExists());
            EXPECT_FALSE(fresh.timerActive());
            EXPECT_GE(control.cancels, 1);
        }
        EXPECT_EQ(e.only("Cancelled").size(), 0);
    }
}

TEST_F(Transfer, SilenceEndsInOneTimeOutAndOpenUrlReturnsWhatArrived)
{
    t.setInactivityLimit(3, 20);
    QSignalSpy errors(&t, &InternetTransfer::DownloadError);
    c.bodyOver = false;
    QTimer::singleShot(0, &t, [&] {
        c.raise({ 7, 8, 12 });
        c.arrive("the first part");
    });
    EXPECT_EQ(t.OpenURL("http://example.org/slow", true), "the first part");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0][0].toString(), "Transfer timed out");
    EXPECT_GE(c.cancels, 2) << "the request is abandoned, not left running";
    EXPECT_FALSE(errors.wait(200)) << "the time-out is raised once";

    // Signs of life keep a slow download going past the limit.
    errors.clear();
    t.DownloadFile("http://example.org/slow", target, true);
    c.raise({ 7, 8, 12 });
    for (int i = 0; i < 8; ++i) {
        QTimer::singleShot(30, &t, [&] { c.arrive("x"); });
        QSignalSpy arrived(&c, &InetControl::ChunkArrived);
        ASSERT_TRUE(arrived.wait(1000));
    }
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(errors.wait(2000));
    EXPECT_FALSE(targetExists());
}

TEST_F(Transfer, FtpRouteRunsItsThreeCommandsAgainstTheHost)
{
    struct Case
    {
        QString url;
        QString host;
        QString folder;
        QString file;
    };
    const Case cases[] = {
        { "ftp://ftp.example.org/pub/books/moby dick.txt", "FTP://ftp.example.org", "/pub/books/",
          "\"moby dick.txt\"" },
        { "ftp.example.org\\pub\\x.zip", "FTP://ftp.example.org", "/pub/", "x.zip" },
        { "FTP://anne:pw@ftp.example.org:2121/x.zip", "FTP://anne:pw@ftp.example.org:2121", "/",
          "x.zip" },
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.url.toStdString());
        c.calls.clear();
        t.DownloadFile(k.url, target, true);
        ASSERT_EQ(c.calls.size(), 3);
        for (const auto &call : c.calls)
            EXPECT_EQ(call.url, k.host);
        EXPECT_EQ(c.calls[0].operation, "CD " + k.folder);
        EXPECT_EQ(c.calls[1].operation, "GET " + k.file + " \"" + target + "\"");
        EXPECT_EQ(c.calls[2].operation, "CLOSE");
        EXPECT_TRUE(events.lines.filter("Finished").isEmpty())
            << "finished only when the file has arrived";
    }
    c.calls.clear();
    t.DownloadFile("ftp:///pub/x.zip", target, true);
    EXPECT_TRUE(c.calls.isEmpty());
    EXPECT_EQ(events.lines.last(), "Error: No address specified");
    EXPECT_FALSE(t.timerActive());
}

TEST(TransferWithoutControl, EveryRequestEndsInNoInternetAtOnce)
{
    TempProgramFolder folder;
    ScriptedInetControl::Scope scope;
    scope.missing = true;
    InternetTransfer t;
    TransferEvents events(t);
    Log().LogEvent("start", true);
    t.ApplyProxy();
    Log().WriteActionsToLog();
    EXPECT_TRUE(folder.readBytes("log.txt").contains("(339)"));

    folder.writeBytes("old.zip", "an older download");
    t.DownloadFile("http://example.org/x.zip", folder.file("old.zip"), true);
    EXPECT_EQ(events.lines, (QStringList { "Finished", "NoInternet" }));
    // Nothing was fetched, and nothing of the user's is lost for it.
    EXPECT_EQ(folder.readBytes("old.zip"), "an older download");
    events.lines.clear();
    EXPECT_EQ(t.OpenURL("http://example.org/", true), "");
    EXPECT_EQ(events.lines, QStringList { "NoInternet" });
}

TEST_F(Transfer, ApplyProxyPutsTheUsersChoiceOnTheControl)
{
    struct Case
    {
        const char *name;
        QVariant type; // invalid: no key at all
        QString server;
        QString port;
        int accessType;
        QString proxy;
        QString user;
        QString password;
    };
    const Case cases[] = {
        { "manual", 2, "proxy.lan", "3128", 2, "proxy.lan:3128", "anne", "pa ss \"q\"" },
        { "manual without port", 2, "proxy.lan", "", 2, "", "anne", "pa ss \"q\"" },
        { "no proxy", 1, "proxy.lan", "3128", 1, "", "", "" },
        { "system default keeps the proxy as it was", 0, "x", "1", 0, "kept:1", "", "" },
        { "nothing stored", QVariant(), "proxy.lan", "3128", 1, "", "", "" },
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Settings().DeleteAllSettings();
        if (k.type.isValid())
            Settings().sSet("ProxyType", k.type);
        Settings().sSet("ProxyServer", k.server);
        Settings().sSet("ProxyPort", k.port);
        Settings().sSet("ProxyUser", "anne");
        Settings().sSet("ProxyPwd", cSharedEncrypt::instance().Encrypt("pa ss \"q\""));
        c.Proxy = "kept:1";
        c.UserName = "stale";
        c.Password = "stale";
        t.ApplyProxy();
        EXPECT_EQ(c.AccessType, k.accessType);
        EXPECT_EQ(c.Proxy, k.proxy);
        EXPECT_EQ(c.UserName, k.user);
        EXPECT_EQ(c.Password, k.password);
        // A download keeps the access type the user chose.
        t.DownloadFile("http://example.org/f", target, true);
        EXPECT_EQ(c.AccessType, k.accessType);
    }
}

TEST_F(Transfer, NoPasswordReachesTheLog)
{
    Log().LogEvent("start", true);
    Settings().sSet("ProxyType", 2);
    Settings().sSet("ProxyServer", "bob:hunter2@proxy.lan");
    Settings().sSet("ProxyPort", "3128");
    Settings().sSet("ProxyUser", "bob");
    Settings().sSet("ProxyPwd", cSharedEncrypt::instance().Encrypt("hunter2"));
    t.ApplyProxy();
    EXPECT_EQ(c.Proxy, "bob:hunter2@proxy.lan:3128") << "the control still gets it";
    t.DownloadFile("ftp://anne:hunter2@ftp.example.org/x.zip", target, true);
    c.responseInfo = "Could not connect to the server (ftp://anne:hunter2@ftp.example.org/).";
    c.raise({ 11 });
    const QString log = logText();
    EXPECT_TRUE(log.contains("Proxy set to: 2 proxy.lan:3128")) << log.toStdString();
    EXPECT_TRUE(log.contains("ftp://ftp.example.org/")) << log.toStdString();
    EXPECT_FALSE(log.contains("hunter2")) << log.toStdString();
}

// A download that does not finish leaves the target as it was: an older copy stays, and
// the body that had arrived goes.
TEST_F(Transfer, CancelledTransfersLeaveTheTargetAsItWas)
{
    const QByteArray kb(1024, 'k');
    QFile::remove(target);
    folder.writeBytes("my book.zip", "an older copy");
    // Cancel in the middle of the body.
    t.DownloadFile("http://example.org/f", target, true);
    c.bodyOver = false;
    c.chunks = { kb };
    c.raise({ 7, 8, 12 });
    EXPECT_EQ(partials().size(), 1);
    EXPECT_EQ(targetBytes(), "an older copy");
    t.Cancel();
    EXPECT_EQ(events.lines.mid(events.lines.size() - 2),
              (QStringList { "Progress: 0 Download cancelled", "Cancelled" }));
    EXPECT_EQ(targetBytes(), "an older copy");
    EXPECT_TRUE(partials().isEmpty());
    EXPECT_FALSE(t.Running());
    EXPECT_EQ(t.LastError(), "Download cancelled");
    // A straggling event of the cancelled request opens nothing.
    c.raise({ 12 });
    EXPECT_TRUE(partials().isEmpty());

    // CancelDownload is a failure, and takes only the unfinished body with it.
    t.DownloadFile("http://example.org/f", target, true);
    c.raise({ 7, 8, 12 });
    t.CancelDownload();
    EXPECT_EQ(events.lines.last(), "Error: Download cancelled");
    EXPECT_EQ(targetBytes(), "an older copy");
    EXPECT_TRUE(partials().isEmpty());

    // A cancel after the end keeps the finished file.
    t.DownloadFile("http://example.org/f", target, true);
    c.bodyOver = true;
    c.chunks = { kb };
    c.raise({ 7, 8, 12 });
    ASSERT_EQ(events.lines.last(), "Finished");
    t.Cancel();
    EXPECT_EQ(targetBytes(), kb);
    t.CancelDownload();
    EXPECT_EQ(targetBytes(), kb);
}

TEST_F(Transfer, AFullDiskEndsTheDownloadAndErasesThePartialFile)
{
    {
        Seam::Override<FileTable::WriteFaultSeam> fault(
            [&](const QString &path) { return path.contains(".orlin-part-") ? ENOSPC : 0; });
        t.DownloadFile("http://example.org/big", target, true);
        for (int i = 0; i < 100; ++i)
            c.chunks << QByteArray(1024, 'd');
        c.raise({ 7, 8, 12 });
    }
    EXPECT_EQ(
        events.only("Error: "),
        QStringList { "The disk is full: the download could not be saved to " + target + "." });
    EXPECT_FALSE(targetExists());
    EXPECT_TRUE(partials().isEmpty());
    EXPECT_GE(c.cancels, 1);
    EXPECT_FALSE(c.chunks.isEmpty()) << "reading stops at the failure";
}

// What the server answers decides, not what the body looks like: an answer outside 2xx
// is a failure naming the address and the answer (OpenURL still hands its text over),
// and so is a body shorter than announced or longer than the caller allows.
TEST_F(Transfer, TheAnswerAndTheSizeDecide)
{
    struct Case
    {
        const char *name;
        int status;
        QString contentLength;
        QList<QByteArray> chunks;
        qint64 maxBytes;
        QString error; // empty: the download succeeds
    };
    const QByteArray page = "<html><body>" + QByteArray(6000, ' ') + "Not here</body></html>";
    const Case cases[] = {
        { "404 with a large page",
          404,
          {},
          { page },
          0,
          "The server answered 404 Not Found for http://example.org/f" },
        { "500 in plain text",
          500,
          "13",
          { "broken, sorry" },
          0,
          "The server answered 500 Internal Server Error for http://example.org/f" },
        { "206 is a good answer", 206, "5", { "fine." }, 0, {} },
        { "shorter than announced",
          200,
          "4096",
          { QByteArray(1024, 'x') },
          0,
          "The download of http://example.org/f broke off: 1024 of 4096 bytes arrived." },
        { "announced over the bound",
          200,
          "5000",
          { QByteArray(5000, 'x') },
          4096,
          "The file at http://example.org/f is larger than 4 KB, so it was not downloaded." },
        { "over the bound without a size",
          200,
          {},
          { QByteArray(3000, 'x'), QByteArray(3000, 'y') },
          4096,
          "The file at http://example.org/f is larger than 4 KB, so it was not downloaded." },
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        for (const bool toFile : { true, false }) {
            folder.writeBytes("my book.zip", "an older copy");
            InternetTransfer fresh;
            ScriptedInetControl &control = *scope.last();
            TransferEvents e(fresh);
            fresh.MaxBytes = k.maxBytes;
            QString text;
            const auto answer = [&] {
                control.statusCode = k.status;
                control.statusText = QString::number(k.status) + ' '
                    + (k.status == 404       ? "Not Found"
                           : k.status == 500 ? "Internal Server Error"
                                             : "OK");
                if (!k.contentLength.isEmpty())
                    control.headers["Content-Length"] = k.contentLength;
                control.chunks = k.chunks;
                control.raise({ 7, 8, 12 });
            };
            if (toFile) {
                fresh.DownloadFile("http://example.org/f", target, true);
                answer();
            } else {
                QTimer::singleShot(0, &fresh, answer);
                text = fresh.OpenURL("http://example.org/f", false);
            }
            EXPECT_EQ(fresh.LastError(), k.error) << toFile;
            if (k.error.isEmpty()) {
                EXPECT_EQ(e.lines.last(), "Finished");
                if (toFile) {
                    EXPECT_EQ(targetBytes(), k.chunks.first());
                }
            } else {
                EXPECT_EQ(e.only("Error: "), QStringList { k.error }) << toFile;
                EXPECT_EQ(targetBytes(), "an older copy");
                // The error page's text still reaches OpenURL's caller.
                if (!toFile && k.status >= 400) {
                    EXPECT_TRUE(text.contains(k.chunks.first().trimmed().right(8)))
                        << text.toStdString();
                }
            }
            EXPECT_TRUE(partials().isEmpty());
        }
    }
}

} // namespace
