#pragma once

#include <QString>
#include <QStringList>

// The address rules every transfer shares: which addresses may be fetched, how the
// FTP route splits one, and how an address is written where others can read it.
namespace UrlText {

// The scheme, lower-cased, of an address that names one ("http", "file", "gopher"),
// empty for a bare "host/path" or "host:port/path".
QString scheme(const QString &url);

// Whether the address may be fetched: http, https and ftp, or a bare host, which is
// fetched over ftp when it starts with "ftp." and over http otherwise.
bool isAllowed(const QString &url);

// Whether the address names a file on this computer: a "file:" address without a host
// (or with "localhost"), or an absolute path ("/media/usb/gutenberg/ls-R", "~/pg/ls-R").
// Only the user's own addresses are read this way; an address a server names never is.
bool isLocal(const QString &url);
// The path such an address names, empty when it names none.
QString localPath(const QString &url);

// The address as libcurl is given it: trimmed, the scheme written out, blanks escaped.
QString normalized(const QString &url);

// The text with the user name and password taken out of every address in it
// ("ftp://anne:secret@host/x" -> "ftp://host/x", "anne:secret@proxy:3128" ->
// "proxy:3128"), so that logs and messages never show a password.
QString withoutCredentials(const QString &text);

// An FTP address split the way the FTP route needs it: the host (everything between
// "//" and the next "/", or before the first "/" of a bare "ftp." address), the
// folder and the file name of the remote path. Backslashes count as "/".
struct FtpParts
{
    QString host;
    QString folder;
    QString file;
};
FtpParts splitFtp(const QString &url);

// Whether the FTP route takes the address: "ftp://..." or a bare "ftp." host.
bool isFtpRoute(const QString &url);

// A command argument in double quotes when it holds a blank, as the FTP commands
// want it, and the arguments of such a command line back.
QString quotedArgument(const QString &argument);
QStringList splitArguments(const QString &commandLine);

} // namespace UrlText
