#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>

// XML documents signed and validated with libxml2 and xmlsec (over OpenSSL):
// canonicalisation, digests and signatures are theirs.

struct _xmlDoc;
struct _xmlSecKey;
struct _xmlSchema;

class XmlDocument
{
public:
    // Throws EventError when `xml` is not well formed.
    static XmlDocument parse(const QByteArray &xml);
    XmlDocument(XmlDocument &&) noexcept;
    XmlDocument &operator=(XmlDocument &&) noexcept;
    ~XmlDocument();
    // The bytes as they are, UTF-8 with its declaration; nothing reformatted,
    // so a signature stays valid.
    QByteArray serialize() const;
    _xmlDoc *raw() const { return m_doc; }

private:
    explicit XmlDocument(_xmlDoc *doc) : m_doc(doc) {}
    _xmlDoc *m_doc = nullptr;
};

// The office's A1 certificate: its private key and its certificate.
class XmlSigner
{
public:
    // Reads a PKCS#12 file; throws EventError naming what is wrong (file,
    // password, no key, expired).
    static XmlSigner fromPkcs12(const QString &path, const QByteArray &password, const QDateTime &now);
    XmlSigner(XmlSigner &&) noexcept;
    ~XmlSigner();

    // Adds the enveloped signature as the last child of the root: RSA with
    // SHA-256, inclusive C14N, the certificate in KeyInfo. With `idAttribute`
    // empty the reference is the whole document (URI="", as eSocial signs);
    // otherwise it is the root's first child by that attribute
    // (URI="#ID…", as EFD-Reinf signs). Throws EventError.
    void sign(XmlDocument &doc, const QString &idAttribute) const;

    QString subject() const { return m_subject; }

private:
    XmlSigner() = default;
    _xmlSecKey *m_key = nullptr;
    QString m_subject;
    QDateTime m_notAfter;
};

// One XSD, parsed once and used for every event of its kind.
class SchemaValidator
{
public:
    // Throws EventError when the schema cannot be read.
    explicit SchemaValidator(const QString &xsdPath);
    SchemaValidator(SchemaValidator &&) noexcept;
    ~SchemaValidator();
    // The schema's messages, one a line; empty when `doc` is valid.
    QString validate(const XmlDocument &doc) const;
    QString path() const { return m_path; }

private:
    _xmlSchema *m_schema = nullptr;
    QString m_path;
};

// Starts libxml2, xmlsec and its OpenSSL engine once for the process.
void initXmlSecurity();
