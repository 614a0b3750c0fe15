#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <memory>

class QIODevice;

// One attribute of the element just started: views into the scanner's text, valid until the next call
// of TTransferScanner::Next.
struct TTransferAttribute {
    QStringView QualifiedName;
    QStringView Name; // the local name, after a namespace prefix
    QStringView Value;
};
using TTransferAttributes = QVarLengthArray<TTransferAttribute, 8>;

// Reads the transfer file token by token in one pass over a buffer that is refilled from the device:
// the XML that TTransferWriter writes (declaration, elements, attributes, character and entity
// references) and the rest of well-formed XML 1.0 a hand-made file may use (comments, processing
// instructions, CDATA sections, single quotes, namespace prefixes). A document type declaration is
// refused: the transfer file has none, and its entities are no one's to expand. The document is UTF-8:
// a declaration that names another encoding is refused, and so are bytes that are not UTF-8 and
// characters XML does not allow. Line ends in text are kept as they stand. Names, attributes and text
// are handed out as views into buffers the scanner keeps for the whole file, so that no element costs an
// allocation. Text longer than what the buffer holds comes in several Characters tokens, so that the
// buffer keeps its size however long a value is.
class TTransferScanner {
public:
    enum Token { StartElement, EndElement, Characters, EndDocument, Invalid };

    // How much of the file is read at a time; markup (a tag, comment, instruction or CDATA section)
    // longer than that makes the buffer grow.
    static constexpr qsizetype kDefaultChunk = 1 << 20;

    explicit TTransferScanner(QIODevice *device, qsizetype chunkSize = kDefaultChunk);
    ~TTransferScanner();
    TTransferScanner(const TTransferScanner &) = delete;
    TTransferScanner &operator=(const TTransferScanner &) = delete;

    // The next element start, element end (also after an empty-element tag) or piece of character data;
    // EndDocument after the root element's end and what may follow it; Invalid, from then on, once the
    // file is found not to be well-formed or cannot be read.
    Token Next();

    // The current element's names and namespace, and its attributes at its start.
    QStringView Name() const { return m_name; }
    QStringView QualifiedName() const { return m_qualifiedName; }
    QStringView NamespaceUri() const { return m_namespaceUri; }
    const TTransferAttributes &Attributes() const { return m_attributes; }
    // The character data of a Characters token, entity and character references replaced.
    QStringView Text() const { return m_text; }

    bool HasError() const { return m_failed; }
    QString ErrorString() const { return m_error; }
    // Where the error was found: the line from 1, the character of the line from 1 (0 before its first).
    qint64 LineNumber() const { return m_errorLine; }
    qint64 ColumnNumber() const { return m_errorColumn; }

private:
    using uchar = unsigned char;
    struct OpenElement {
        qsizetype NameAt;   // in m_openNames
        qsizetype NameSize; // bytes
        int Declarations;   // namespace declarations the element made
    };
    struct Namespace {
        QString Prefix;
        QString Uri;
        qsizetype Hidden; // the declaration of the same prefix this one hides, or -1
    };
    enum Step { Done, More, Failed };

    bool Refill();
    Step ScanText();
    Step ScanMarkup();
    Step ScanStartTag(const uchar *begin, const uchar *end);
    Step ScanEndTag(const uchar *begin, const uchar *end);
    Step ScanProcessing(const uchar *begin, const uchar *end);
    Step ScanDeclaration(const uchar *p, const uchar *end);
    Step ScanSpecial(const uchar *begin, const uchar *end);
    Step ScanUtf8(const uchar *&p, const uchar *end, char16_t *&out);
    Step ScanReference(const uchar *&p, const uchar *end, char16_t *&out);
    Step ScanValue(const uchar *&p, const uchar *end, char16_t *&out, uchar quote);
    bool WidenName(const uchar *begin, const uchar *end, QStringView &name);
    bool ValidText(const uchar *p, const uchar *end);
    bool RepeatedAttribute(qsizetype count, QStringView name);
    bool ResolveNames(const char *at);
    void ResolveEndNames();
    void Declare(QStringView prefix, QStringView uri);
    void DropDeclarations(int count);
    bool NamespaceOf(QStringView prefix, QStringView &uri);
    Step Fail(const char *at, const QString &message);
    void FailAtEnd(const QString &message);
    void PlaceError(qint64 offset);

    QIODevice *m_device;
    qsizetype m_chunk;
    QByteArray m_data;      // the unread part of the file, from m_pos
    qsizetype m_pos = 0;
    qint64 m_base = 0;      // the file offset of m_data[0]
    bool m_atEnd = false;   // the device has nothing more

    std::unique_ptr<char16_t[]> m_chars; // the decoded names, values and text of the current token
    qsizetype m_charsRoom = 0;
    qsizetype m_charsUsed = 0;

    QByteArray m_openNames; // the names of the open elements as written, outermost first
    QList<OpenElement> m_open;
    QList<Namespace> m_namespaces; // declared prefixes, innermost last
    QHash<QStringView, qsizetype> m_bound; // each declared prefix's innermost declaration (keys view its Prefix)
    QSet<QStringView> m_attributeNames;    // the names of a tag with many attributes, for the repeat check
    bool m_started = false;        // the root element has begun
    bool m_rootDone = false;
    bool m_pendingEnd = false;     // an empty-element tag still owes its end
    qsizetype m_bom = 0;           // the length of a byte-order mark before the declaration
    static constexpr int kNothing = -1;
    int m_found = kNothing;        // the token the last scan found, if any

    QStringView m_name, m_qualifiedName, m_namespaceUri, m_text;
    QString m_heldUri; // the current name's namespace, shared with its declaration so that it outlives it
    TTransferAttributes m_attributes;

    bool m_failed = false;
    QString m_error;
    qint64 m_errorOffset = 0;
    qint64 m_errorLine = 0;
    qint64 m_errorColumn = 0;
};
