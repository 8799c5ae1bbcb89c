#include "layoutparser.h"

#include "layout/layouterror.h"
#include "layout/texttemplate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QXmlStreamReader>

#include <cmath>

namespace {

constexpr qreal Tolerance = 0.05; // mm

struct PaperSize
{
    const char *name;
    qreal width;
    qreal height;
};

constexpr PaperSize Papers[] = {
    {"A4", 210, 297}, {"A5", 148, 210}, {"A3", 297, 420}, {"Letter", 215.9, 279.4}, {"Legal", 215.9, 355.6},
};

class Reader
{
public:
    Reader(const QByteArray &text, const QString &fileName) : m_xml(text), m_file(fileName) {}

    Layout run();

private:
    [[noreturn]] void fail(const QString &what) const { throw LayoutError::at(m_file, line(), what); }
    int line() const { return int(m_xml.lineNumber()); }
    QString tag() const { return m_xml.name().toString(); }

    void checkAttributes(const QSet<QString> &allowed);
    bool has(const QString &name) const { return m_xml.attributes().hasAttribute(name); }
    QString text(const QString &name, const QString &fallback = {}) const;
    QString required(const QString &name) const;
    qreal number(const QString &name, qreal fallback, qreal min, qreal max) const;
    qreal requiredNumber(const QString &name, qreal min, qreal max) const;
    bool boolean(const QString &name, bool fallback) const;
    QColor color(const QString &name, const QColor &fallback) const;
    template<typename T>
    T choice(const QString &name, const QList<QPair<QString, T>> &options, T fallback) const;

    void readPage(Layout &layout);
    void readFont(FontStyle &font, bool asElement);
    void readVariable(Layout &layout);
    void readBand(Layout &layout);
    LayoutElement readElement(const Layout &layout, const Band &band);
    QString readContent();
    void skipEmpty();
    void checkLayout(const Layout &layout, int rootLine);
    void checkVariables(const Layout &layout, const LayoutElement &element);

    QXmlStreamReader m_xml;
    QString m_file;
};

Layout Reader::run()
{
    Layout layout;
    layout.fileName = m_file;
    layout.title = QFileInfo(m_file).completeBaseName();
    if (!m_xml.readNextStartElement()) {
        if (m_xml.hasError())
            fail(QStringLiteral("XML inválido: %1").arg(m_xml.errorString()));
        fail(QStringLiteral("o arquivo está vazio"));
    }
    if (tag() != u"layout")
        fail(QStringLiteral("o elemento principal deve ser <layout>, não <%1>").arg(tag()));
    const int rootLine = line();
    checkAttributes({QStringLiteral("version"), QStringLiteral("title")});
    if (has(QStringLiteral("version")) && text(QStringLiteral("version")) != u"1")
        fail(QStringLiteral("versão de layout não suportada \"%1\" (esta versão do programa lê a versão 1)")
                 .arg(text(QStringLiteral("version"))));
    layout.title = text(QStringLiteral("title"), layout.title);

    bool pageSeen = false;
    bool fontSeen = false;
    while (m_xml.readNextStartElement()) {
        const QString name = tag();
        if ((name == u"page" || name == u"font" || name == u"var") && !layout.bands.isEmpty())
            fail(QStringLiteral("<%1> deve vir antes das bandas").arg(name));
        if (name == u"page") {
            if (pageSeen)
                fail(QStringLiteral("<page> aparece mais de uma vez"));
            pageSeen = true;
            readPage(layout);
        } else if (name == u"font") {
            if (fontSeen)
                fail(QStringLiteral("<font> aparece mais de uma vez no layout"));
            fontSeen = true;
            readFont(layout.font, true);
        } else if (name == u"var") {
            readVariable(layout);
        } else if (name == u"band") {
            readBand(layout);
        } else {
            fail(QStringLiteral("elemento desconhecido <%1> dentro de <layout> (use page, font, var ou band)").arg(name));
        }
    }
    if (m_xml.hasError())
        fail(QStringLiteral("XML inválido: %1").arg(m_xml.errorString()));
    m_xml.readNext();
    while (!m_xml.atEnd() && !m_xml.hasError()) {
        if (m_xml.isStartElement())
            fail(QStringLiteral("conteúdo depois de </layout>"));
        m_xml.readNext();
    }
    if (m_xml.hasError() && m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        fail(QStringLiteral("XML inválido: %1").arg(m_xml.errorString()));
    checkLayout(layout, rootLine);
    return layout;
}

void Reader::checkAttributes(const QSet<QString> &allowed)
{
    for (const QXmlStreamAttribute &a : m_xml.attributes()) {
        const QString name = a.qualifiedName().toString();
        if (!allowed.contains(name)) {
            QStringList list(allowed.begin(), allowed.end());
            list.sort();
            fail(QStringLiteral("atributo desconhecido \"%1\" em <%2> (aceitos: %3)").arg(name, tag(), list.join(u", ")));
        }
    }
}

QString Reader::text(const QString &name, const QString &fallback) const
{
    return has(name) ? m_xml.attributes().value(name).toString() : fallback;
}

QString Reader::required(const QString &name) const
{
    if (!has(name))
        fail(QStringLiteral("falta o atributo \"%1\" em <%2>").arg(name, tag()));
    return text(name);
}

qreal Reader::number(const QString &name, qreal fallback, qreal min, qreal max) const
{
    if (!has(name))
        return fallback;
    QString t = text(name).trimmed();
    t.replace(u',', u'.');
    bool ok = false;
    const qreal v = t.toDouble(&ok);
    // "nan" and "inf" read as numbers, but place nothing anywhere.
    if (!ok || !std::isfinite(v))
        fail(QStringLiteral("valor inválido \"%1\" em %2 de <%3>: esperado um número (ex.: 12.5)")
                 .arg(text(name), name, tag()));
    if (v < min - 1e-9 || v > max + 1e-9)
        fail(QStringLiteral("valor fora dos limites \"%1\" em %2 de <%3>: deve estar entre %4 e %5")
                 .arg(text(name), name, tag())
                 .arg(min)
                 .arg(max));
    return v;
}

qreal Reader::requiredNumber(const QString &name, qreal min, qreal max) const
{
    required(name);
    return number(name, 0, min, max);
}

bool Reader::boolean(const QString &name, bool fallback) const
{
    if (!has(name))
        return fallback;
    const QString t = text(name).trimmed().toLower();
    if (t == u"true" || t == u"yes" || t == u"1" || t == u"sim")
        return true;
    if (t == u"false" || t == u"no" || t == u"0" || t == u"não" || t == u"nao")
        return false;
    fail(QStringLiteral("valor inválido \"%1\" em %2 de <%3>: use true ou false").arg(text(name), name, tag()));
}

QColor Reader::color(const QString &name, const QColor &fallback) const
{
    if (!has(name))
        return fallback;
    const QColor c(text(name).trimmed());
    if (!c.isValid())
        fail(QStringLiteral("cor inválida \"%1\" em %2 de <%3> (use #RRGGBB ou um nome como black)")
                 .arg(text(name), name, tag()));
    return c;
}

template<typename T>
T Reader::choice(const QString &name, const QList<QPair<QString, T>> &options, T fallback) const
{
    if (!has(name))
        return fallback;
    const QString value = text(name).trimmed();
    QStringList names;
    for (const auto &o : options) {
        if (o.first.compare(value, Qt::CaseInsensitive) == 0)
            return o.second;
        names << o.first;
    }
    fail(QStringLiteral("valor inválido \"%1\" em %2 de <%3> (use %4)").arg(value, name, tag(), names.join(u", ")));
}

void Reader::skipEmpty()
{
    while (m_xml.readNext() != QXmlStreamReader::EndElement) {
        if (m_xml.hasError())
            fail(QStringLiteral("XML inválido: %1").arg(m_xml.errorString()));
        if (m_xml.isStartElement())
            fail(QStringLiteral("<%1> não pode ficar dentro deste elemento").arg(tag()));
        if (m_xml.isCharacters() && !m_xml.isWhitespace())
            fail(QStringLiteral("texto solto \"%1\" onde só cabem atributos").arg(m_xml.text().toString().trimmed()));
    }
}

void Reader::readPage(Layout &layout)
{
    checkAttributes({QStringLiteral("size"), QStringLiteral("width"), QStringLiteral("height"),
                     QStringLiteral("orientation"), QStringLiteral("margins"), QStringLiteral("left"),
                     QStringLiteral("top"), QStringLiteral("right"), QStringLiteral("bottom"),
                     QStringLiteral("color")});
    if (has(QStringLiteral("size"))) {
        const QString size = text(QStringLiteral("size")).trimmed();
        bool found = false;
        for (const PaperSize &p : Papers) {
            if (size.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0) {
                layout.paperName = QLatin1String(p.name);
                layout.paper = QSizeF(p.width, p.height);
                found = true;
            }
        }
        if (!found)
            fail(QStringLiteral("tamanho de papel desconhecido \"%1\" (use A4, A5, A3, Letter, Legal, ou width e "
                                "height)")
                     .arg(size));
    }
    if (has(QStringLiteral("width")) || has(QStringLiteral("height"))) {
        layout.paperName.clear();
        layout.paper = QSizeF(requiredNumber(QStringLiteral("width"), 50, 1000),
                              requiredNumber(QStringLiteral("height"), 50, 1000));
    }
    layout.landscape = choice<bool>(QStringLiteral("orientation"),
                                    {{QStringLiteral("portrait"), false}, {QStringLiteral("landscape"), true}}, false);
    const qreal all = number(QStringLiteral("margins"), 10, 0, 100);
    layout.margins = QMarginsF(number(QStringLiteral("left"), all, 0, 100), number(QStringLiteral("top"), all, 0, 100),
                               number(QStringLiteral("right"), all, 0, 100),
                               number(QStringLiteral("bottom"), all, 0, 100));
    const QSizeF page = layout.pageSize();
    if (layout.margins.left() + layout.margins.right() >= page.width() - 10
        || layout.margins.top() + layout.margins.bottom() >= page.height() - 10)
        fail(QStringLiteral("as margens não deixam espaço na página"));
    layout.color = choice<bool>(QStringLiteral("color"),
                                {{QStringLiteral("color"), true}, {QStringLiteral("grayscale"), false}}, true);
    skipEmpty();
}

void Reader::readFont(FontStyle &font, bool asElement)
{
    if (asElement)
        checkAttributes({QStringLiteral("family"), QStringLiteral("size"), QStringLiteral("bold"),
                         QStringLiteral("italic")});
    const QString familyAttr = asElement ? QStringLiteral("family") : QStringLiteral("font");
    if (has(familyAttr)) {
        font.family = text(familyAttr).trimmed();
        if (font.family.isEmpty())
            fail(QStringLiteral("nome de fonte vazio em <%1>").arg(tag()));
    }
    font.size = number(QStringLiteral("size"), font.size, 4, 72);
    font.bold = boolean(QStringLiteral("bold"), font.bold);
    font.italic = boolean(QStringLiteral("italic"), font.italic);
    if (asElement)
        skipEmpty();
}

void Reader::readVariable(Layout &layout)
{
    checkAttributes({QStringLiteral("name"), QStringLiteral("value")});
    const QString name = required(QStringLiteral("name")).trimmed();
    if (name.isEmpty())
        fail(QStringLiteral("nome de variável vazio"));
    if (layout.variables.contains(name))
        fail(QStringLiteral("a variável \"%1\" já foi definida").arg(name));
    QString value = text(QStringLiteral("value"));
    const bool inAttribute = has(QStringLiteral("value"));
    const QString content = readContent();
    if (inAttribute && !content.isEmpty())
        fail(QStringLiteral("a variável \"%1\" tem valor no atributo e no texto; use um só").arg(name));
    layout.variables.insert(name, inAttribute ? value : content);
}

// Element text with runs of blanks and line breaks made one space, and
// <br/> for a line break.
QString Reader::readContent()
{
    QString out;
    bool pendingSpace = false;
    while (true) {
        m_xml.readNext();
        if (m_xml.hasError())
            fail(QStringLiteral("XML inválido: %1").arg(m_xml.errorString()));
        if (m_xml.isEndElement())
            break;
        if (m_xml.isStartElement()) {
            if (tag() != u"br")
                fail(QStringLiteral("<%1> não pode ficar dentro de um texto (só <br/>)").arg(tag()));
            checkAttributes({});
            skipEmpty();
            out += u'\n';
            pendingSpace = false;
            continue;
        }
        if (m_xml.isCharacters()) {
            for (const QChar c : m_xml.text()) {
                if (c.isSpace() && c != QChar::Nbsp) {
                    pendingSpace = true;
                } else {
                    if (pendingSpace && !out.isEmpty() && !out.endsWith(u'\n'))
                        out += u' ';
                    pendingSpace = false;
                    out += c;
                }
            }
        }
    }
    return out;
}

void Reader::readBand(Layout &layout)
{
    checkAttributes({QStringLiteral("type"), QStringLiteral("height"), QStringLiteral("view"),
                     QStringLiteral("column"), QStringLiteral("link"), QStringLiteral("copies"),
                     QStringLiteral("newPage"), QStringLiteral("repeat")});
    Band band;
    band.line = line();
    band.type = choice<BandType>(QStringLiteral("type"),
                                 {{QStringLiteral("title"), BandType::Title},
                                  {QStringLiteral("pageHeader"), BandType::PageHeader},
                                  {QStringLiteral("columnHeader"), BandType::ColumnHeader},
                                  {QStringLiteral("groupHeader"), BandType::GroupHeader},
                                  {QStringLiteral("detail"), BandType::Detail},
                                  {QStringLiteral("subDetail"), BandType::SubDetail},
                                  {QStringLiteral("subDetailSummary"), BandType::SubDetailSummary},
                                  {QStringLiteral("groupFooter"), BandType::GroupFooter},
                                  {QStringLiteral("summary"), BandType::Summary},
                                  {QStringLiteral("pageFooter"), BandType::PageFooter}},
                                 BandType::Detail);
    required(QStringLiteral("type"));
    const qreal pageHeight = layout.pageSize().height() - layout.margins.top() - layout.margins.bottom();
    band.height = requiredNumber(QStringLiteral("height"), 0.1, pageHeight);

    const bool data = band.type == BandType::Detail || band.type == BandType::SubDetail;
    const bool group = band.type == BandType::GroupHeader || band.type == BandType::GroupFooter;
    if (data)
        band.view = required(QStringLiteral("view")).trimmed();
    else if (has(QStringLiteral("view")))
        fail(QStringLiteral("só as bandas detail e subDetail têm view"));
    if (group)
        band.groupColumn = required(QStringLiteral("column")).trimmed();
    else if (has(QStringLiteral("column")))
        fail(QStringLiteral("só as bandas groupHeader e groupFooter têm column"));
    if (band.type == BandType::SubDetail) {
        const QStringList link = required(QStringLiteral("link")).split(u'=');
        if (link.size() != 2 || link[0].trimmed().isEmpty() || link[1].trimmed().isEmpty())
            fail(QStringLiteral("link deve ser \"ColunaDoSubDetalhe=ColunaDoDetalhe\", não \"%1\"")
                     .arg(text(QStringLiteral("link"))));
        band.linkColumn = link[0].trimmed();
        band.masterColumn = link[1].trimmed();
    } else if (has(QStringLiteral("link"))) {
        fail(QStringLiteral("só a banda subDetail tem link"));
    }
    band.copies = int(number(QStringLiteral("copies"), 1, 1, 10));
    if (band.copies != number(QStringLiteral("copies"), 1, 1, 10))
        fail(QStringLiteral("copies deve ser um número inteiro"));
    if (band.copies > 1 && (band.type == BandType::PageHeader || band.type == BandType::PageFooter))
        fail(QStringLiteral("cabeçalho e rodapé de página não têm cópias"));
    if (band.height * band.copies > pageHeight + Tolerance)
        fail(QStringLiteral("as %1 cópias de %2 mm não cabem na altura útil da página (%3 mm)")
                 .arg(band.copies)
                 .arg(band.height)
                 .arg(pageHeight));
    const QString newPage = text(QStringLiteral("newPage")).trimmed();
    if (newPage == u"before")
        band.newPageBefore = true;
    else if (newPage == u"after")
        band.newPageAfter = true;
    else if (!newPage.isEmpty() && newPage != u"none")
        fail(QStringLiteral("newPage deve ser before, after ou none, não \"%1\"").arg(newPage));
    if ((band.newPageBefore || band.newPageAfter)
        && (band.type == BandType::PageHeader || band.type == BandType::PageFooter
            || band.type == BandType::ColumnHeader))
        fail(QStringLiteral("cabeçalhos e rodapé de página não quebram página"));
    band.repeat = boolean(QStringLiteral("repeat"), false);
    if (band.repeat && band.type != BandType::GroupHeader)
        fail(QStringLiteral("só a banda groupHeader tem repeat"));

    while (m_xml.readNextStartElement())
        band.elements.append(readElement(layout, band));
    if (m_xml.hasError())
        fail(QStringLiteral("XML inválido: %1").arg(m_xml.errorString()));
    layout.bands.append(band);
}

LayoutElement Reader::readElement(const Layout &layout, const Band &band)
{
    LayoutElement e;
    e.line = line();
    const QString name = tag();
    const QSet<QString> common = {QStringLiteral("name"), QStringLiteral("copy")};
    const QSet<QString> box = {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("w"), QStringLiteral("h")};
    const QSet<QString> textual = {QStringLiteral("font"), QStringLiteral("size"), QStringLiteral("bold"),
                                   QStringLiteral("italic"), QStringLiteral("align"), QStringLiteral("valign"),
                                   QStringLiteral("wrap"), QStringLiteral("fit"), QStringLiteral("color"),
                                   QStringLiteral("fill"), QStringLiteral("border")};
    const qreal width = layout.printableWidth();

    auto readBox = [&] {
        e.box = QRectF(requiredNumber(QStringLiteral("x"), 0, width), requiredNumber(QStringLiteral("y"), 0, band.height),
                       requiredNumber(QStringLiteral("w"), 0.1, width), requiredNumber(QStringLiteral("h"), 0.1, 1000));
        if (e.box.right() > width + Tolerance)
            fail(QStringLiteral("<%1> passa da largura útil da página: x + w = %2 mm, largura útil %3 mm")
                     .arg(name)
                     .arg(e.box.right())
                     .arg(width));
        if (e.box.bottom() > band.height + Tolerance)
            fail(QStringLiteral("<%1> passa da altura da banda: y + h = %2 mm, altura %3 mm")
                     .arg(name)
                     .arg(e.box.bottom())
                     .arg(band.height));
    };
    auto readTextual = [&] {
        e.font = layout.font;
        readFont(e.font, false);
        e.align = choice<HAlign>(QStringLiteral("align"),
                                 {{QStringLiteral("left"), HAlign::Left},
                                  {QStringLiteral("center"), HAlign::Center},
                                  {QStringLiteral("right"), HAlign::Right},
                                  {QStringLiteral("justify"), HAlign::Justify}},
                                 HAlign::Left);
        e.valign = choice<VAlign>(QStringLiteral("valign"),
                                  {{QStringLiteral("top"), VAlign::Top},
                                   {QStringLiteral("middle"), VAlign::Middle},
                                   {QStringLiteral("bottom"), VAlign::Bottom}},
                                  VAlign::Top);
        e.wrap = boolean(QStringLiteral("wrap"), false);
        e.fit = choice<Fit>(QStringLiteral("fit"),
                            {{QStringLiteral("clip"), Fit::Clip},
                             {QStringLiteral("shrink"), Fit::Shrink},
                             {QStringLiteral("grow"), Fit::Grow}},
                            Fit::Clip);
        if (e.fit == Fit::Grow && !e.wrap)
            fail(QStringLiteral("fit=\"grow\" só vale para texto com wrap=\"true\""));
        if (e.fit == Fit::Grow
            && (band.type == BandType::PageHeader || band.type == BandType::PageFooter || band.copies > 1))
            fail(QStringLiteral("fit=\"grow\" não vale em cabeçalho ou rodapé de página nem em banda com cópias"));
        e.color = color(QStringLiteral("color"), Qt::black);
        e.fill = color(QStringLiteral("fill"), QColor());
        e.border = number(QStringLiteral("border"), 0, 0, 5);
    };
    auto pieces = [&](const QString &text, bool expression) {
        QString error;
        if (expression) {
            const auto piece = TextTemplate::parseValue(text, true, &error);
            if (!piece)
                fail(error);
            e.pieces = {*piece};
        } else {
            const auto parsed = TextTemplate::parse(text, &error);
            if (!parsed)
                fail(error);
            e.pieces = *parsed;
        }
    };
    auto withFormat = [&](const QString &value) {
        return has(QStringLiteral("format")) ? value + u'|' + text(QStringLiteral("format")) : value;
    };

    if (name == u"text") {
        e.kind = LayoutElement::Kind::Text;
        checkAttributes(common + box + textual);
        readBox();
        readTextual();
    } else if (name == u"field") {
        e.kind = LayoutElement::Kind::Field;
        checkAttributes(common + box + textual + QSet<QString>{QStringLiteral("column"), QStringLiteral("format")});
        readBox();
        readTextual();
        const QString column = required(QStringLiteral("column")).trimmed();
        if (column.startsWith(u'$') || column.startsWith(u'#'))
            fail(QStringLiteral("column deve nomear uma coluna, não \"%1\" (use <expr> ou <text>)").arg(column));
        pieces(u'{' + withFormat(column) + u'}', false);
    } else if (name == u"expr") {
        e.kind = LayoutElement::Kind::Expression;
        checkAttributes(common + box + textual + QSet<QString>{QStringLiteral("value"), QStringLiteral("format")});
        readBox();
        readTextual();
        pieces(withFormat(required(QStringLiteral("value"))), true);
    } else if (name == u"line") {
        e.kind = LayoutElement::Kind::Line;
        checkAttributes(common + QSet<QString>{QStringLiteral("x1"), QStringLiteral("y1"), QStringLiteral("x2"),
                                               QStringLiteral("y2"), QStringLiteral("width"), QStringLiteral("style"),
                                               QStringLiteral("color")});
        e.segment = QLineF(requiredNumber(QStringLiteral("x1"), 0, width), requiredNumber(QStringLiteral("y1"), 0, band.height),
                           requiredNumber(QStringLiteral("x2"), 0, width), requiredNumber(QStringLiteral("y2"), 0, band.height));
        e.penWidth = number(QStringLiteral("width"), 0.2, 0.05, 5);
        e.penStyle = choice<Qt::PenStyle>(QStringLiteral("style"),
                                          {{QStringLiteral("solid"), Qt::SolidLine},
                                           {QStringLiteral("dash"), Qt::DashLine},
                                           {QStringLiteral("dot"), Qt::DotLine}},
                                          Qt::SolidLine);
        e.color = color(QStringLiteral("color"), Qt::black);
    } else if (name == u"rect") {
        e.kind = LayoutElement::Kind::Rect;
        checkAttributes(common + box + QSet<QString>{QStringLiteral("border"), QStringLiteral("fill"),
                                                     QStringLiteral("color"), QStringLiteral("style")});
        readBox();
        e.penWidth = number(QStringLiteral("border"), 0.2, 0, 5);
        e.fill = color(QStringLiteral("fill"), QColor());
        e.color = color(QStringLiteral("color"), Qt::black);
        e.penStyle = choice<Qt::PenStyle>(QStringLiteral("style"),
                                          {{QStringLiteral("solid"), Qt::SolidLine},
                                           {QStringLiteral("dash"), Qt::DashLine},
                                           {QStringLiteral("dot"), Qt::DotLine}},
                                          Qt::SolidLine);
    } else if (name == u"image") {
        e.kind = LayoutElement::Kind::Image;
        checkAttributes(common + box + QSet<QString>{QStringLiteral("src")});
        readBox();
        const QString src = required(QStringLiteral("src"));
        const QString path = QFileInfo(m_file).dir().absoluteFilePath(src);
        // A FIFO or a device would be read forever.
        if (QFileInfo::exists(path) && !QFileInfo(path).isFile())
            fail(QStringLiteral("a imagem \"%1\" não é um arquivo comum").arg(path));
        if (!e.image.load(path))
            fail(QStringLiteral("não foi possível ler a imagem \"%1\"").arg(path));
    } else {
        fail(QStringLiteral("elemento desconhecido <%1> dentro de <band> (use text, field, expr, line, rect ou "
                            "image)")
                 .arg(name));
    }
    e.name = text(QStringLiteral("name")).trimmed();
    e.onlyCopy = int(number(QStringLiteral("copy"), 0, 1, 10));
    if (e.onlyCopy > band.copies)
        fail(QStringLiteral("copy=\"%1\" numa banda de %2 cópia(s)").arg(e.onlyCopy).arg(band.copies));

    if (name == u"text") {
        pieces(readContent(), false);
        if (e.pieces.isEmpty())
            fail(QStringLiteral("<text> vazio"));
    } else {
        skipEmpty();
    }
    checkVariables(layout, e);
    return e;
}

void Reader::checkVariables(const Layout &layout, const LayoutElement &element)
{
    for (const TextPiece &p : element.pieces) {
        if (p.kind == TextPiece::Kind::Variable && !layout.variables.contains(p.text))
            throw LayoutError::at(m_file, element.line,
                                  QStringLiteral("variável \"%1\" não definida (defina-a com <var> antes das bandas)")
                                      .arg(p.text));
    }
}

void Reader::checkLayout(const Layout &layout, int rootLine)
{
    auto failAt = [&](int at, const QString &what) { throw LayoutError::at(m_file, at, what); };
    const BandType single[] = {BandType::Title,     BandType::PageHeader,       BandType::ColumnHeader,
                               BandType::Detail,    BandType::SubDetail,        BandType::SubDetailSummary,
                               BandType::Summary,   BandType::PageFooter};
    for (BandType t : single) {
        const auto list = layout.bandsOf(t);
        if (list.size() > 1)
            failAt(list.at(1)->line, QStringLiteral("banda repetida: só pode haver uma deste tipo"));
    }
    const Band *detail = layout.band(BandType::Detail);
    const Band *sub = layout.band(BandType::SubDetail);
    const Band *subSummary = layout.band(BandType::SubDetailSummary);
    if (sub && !detail)
        failAt(sub->line, QStringLiteral("subDetail sem banda detail"));
    if (subSummary && !sub)
        failAt(subSummary->line, QStringLiteral("subDetailSummary sem banda subDetail"));
    QSet<QString> headers;
    for (const Band *g : layout.bandsOf(BandType::GroupHeader)) {
        if (!detail)
            failAt(g->line, QStringLiteral("grupo sem banda detail"));
        if (headers.contains(g->groupColumn.toLower()))
            failAt(g->line, QStringLiteral("dois groupHeader na coluna \"%1\"").arg(g->groupColumn));
        headers.insert(g->groupColumn.toLower());
    }
    QSet<QString> footers;
    for (const Band *g : layout.bandsOf(BandType::GroupFooter)) {
        if (!detail)
            failAt(g->line, QStringLiteral("grupo sem banda detail"));
        if (footers.contains(g->groupColumn.toLower()))
            failAt(g->line, QStringLiteral("dois groupFooter na coluna \"%1\"").arg(g->groupColumn));
        footers.insert(g->groupColumn.toLower());
    }
    const qreal body = layout.pageSize().height() - layout.margins.top() - layout.margins.bottom();
    qreal fixed = 0;
    for (BandType t : {BandType::PageHeader, BandType::ColumnHeader, BandType::PageFooter}) {
        if (const Band *b = layout.band(t))
            fixed += b->height;
    }
    if (fixed >= body)
        failAt(rootLine, QStringLiteral("cabeçalhos e rodapé de página não deixam espaço para o corpo da página"));
}

} // namespace

Layout LayoutParser::readFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        throw LayoutError::missingFile(QFileInfo(path).absoluteFilePath());
    if (!QFileInfo(path).isFile()) // a FIFO or a device would be read forever
        throw LayoutError::at(path, 0, QStringLiteral("não é um arquivo comum (uma pasta, um FIFO ou um dispositivo)"));
    if (!file.open(QIODevice::ReadOnly))
        throw LayoutError::at(path, 0, QStringLiteral("não foi possível abrir o arquivo: %1").arg(file.errorString()));
    return read(file.readAll(), QFileInfo(path).absoluteFilePath());
}

Layout LayoutParser::read(const QByteArray &text, const QString &fileName)
{
    return Reader(text, fileName).run();
}
