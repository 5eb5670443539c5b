// Drop names: "text/uri-list" bytes to local file-system names.
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "app/qt/uri_list.h"

// Checks how the bytes of a dropped "text/uri-list" turn into local file names. A table of rows
// feeds the parser directly, one list per row, while the other tests go through QMimeData and
// expect the names joined by line feeds. Registering the vector type lets the table hold the
// expected names, and the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::vector<std::string>)

namespace blokaro::test {

class UriListTest : public QObject {
    Q_OBJECT
private slots:
    void decodesLocalFiles_data();
    void decodesLocalFiles();
    void keepsRawBytesAndJoinsNames();
    void readsUrlsSetByQt();
};

// QTest calls this first and then runs decodesLocalFiles() once per row. The column names and
// types must match the QFETCH lines there.
void UriListTest::decodesLocalFiles_data() {
    using Names = std::vector<std::string>;
    QTest::addColumn<QByteArray>("uriList");
    QTest::addColumn<Names>("expected");
    QTest::newRow("plain") << QByteArray("file:///tmp/pic.scr\r\n") << Names{"/tmp/pic.scr"};
    QTest::newRow("no final line break") << QByteArray("file:///tmp/pic.scr") << Names{"/tmp/pic.scr"};
    QTest::newRow("bare line feeds") << QByteArray("file:///a\nfile:///b\n") << Names{"/a", "/b"};
    // Scheme and host are matched without regard to case.
    QTest::newRow("localhost and case") << QByteArray("FILE://LocalHost/x/y.chk\r\n") << Names{"/x/y.chk"};
    QTest::newRow("single slash form") << QByteArray("file:/x/y.chk\r\n") << Names{"/x/y.chk"};
    QTest::newRow("escapes") << QByteArray("file:///a%20b/%22q%22%27.scr\r\n") << Names{"/a b/\"q\"'.scr"};
    // The escape yields the single byte E9, with no conversion to UTF-8.
    QTest::newRow("non-UTF-8 byte") << QByteArray("file:///tmp/caf%E9.scr\r\n") << Names{"/tmp/caf\xE9.scr"};
    // None of the three percent signs is followed by two hex digits.
    QTest::newRow("broken escapes stay literal") << QByteArray("file:///a%zz%4/b%\r\n") << Names{"/a%zz%4/b%"};
    QTest::newRow("query and fragment cut")
        << QByteArray("file:///a.scr?x=1\r\nfile:///b.scr#top\r\n") << Names{"/a.scr", "/b.scr"};
    // The NUL is appended separately because QByteArray stops at a NUL when built from a literal.
    QTest::newRow("comments, blanks, NUL end")
        << (QByteArray("# from a file manager\r\n\r\nfile:///a\r\n") + QByteArray(1, '\0')) << Names{"/a"};
    QTest::newRow("other schemes skipped")
        << QByteArray("http://example.com/a.scr\r\nsmb://h/b\r\nfile:///c\r\n") << Names{"/c"};
    QTest::newRow("remote host skipped") << QByteArray("file://server/share/a.scr\r\n") << Names{};
    QTest::newRow("relative skipped") << QByteArray("file:a.scr\r\nfile://\r\n") << Names{};
    // A line feed separates the joined names and a NUL ends a C path, so neither can be part of a
    // name.
    QTest::newRow("line feed or NUL in name skipped")
        << QByteArray("file:///a%0Ab\r\nfile:///c%00d\r\nfile:///e\r\n") << Names{"/e"};
}

void UriListTest::decodesLocalFiles() {
    QFETCH(QByteArray, uriList);
    QFETCH(std::vector<std::string>, expected);
    // Pointer and size are passed so that an embedded NUL reaches the parser.
    QCOMPARE(localFilesFromUriList(std::string_view(uriList.constData(), static_cast<std::size_t>(uriList.size()))),
             expected);
}

void UriListTest::keepsRawBytesAndJoinsNames() {
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"),
                 QByteArray("file:///tmp/two%20words.scr\r\nhttp://x/y\r\nfile:///tmp/%FF%FE.chk\r\n"));
    QCOMPARE(droppedFileNames(data), std::string("/tmp/two words.scr\n/tmp/\xFF\xFE.chk"));
}

void UriListTest::readsUrlsSetByQt() {
    // A Qt drag source sets URLs; their encoded list gives the names back unchanged.
    QMimeData data;
    // fromLocalFile() escapes # and ?, which keeps them from being cut off as fragment and query.
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a b/\"q\" 'r'.scr")), QUrl(QStringLiteral("https://x/y")),
                  QUrl::fromLocalFile(QStringLiteral("/tmp/#1?.chk"))});
    QCOMPARE(droppedFileNames(data), std::string("/tmp/a b/\"q\" 'r'.scr\n/tmp/#1?.chk"));

    // Plain text is not a URI list, even if it looks like a path.
    QMimeData textOnly;
    textOnly.setText(QStringLiteral("/tmp/a.scr"));
    QCOMPARE(droppedFileNames(textOnly), std::string());
}

int runUriListTests(int argc, char** argv) {
    UriListTest test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace blokaro::test

#include "uri_list_test.moc"
