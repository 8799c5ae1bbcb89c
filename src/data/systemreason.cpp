#include "data/systemreason.h"

#include <cerrno>
#include <cstring>

namespace {

struct Known
{
    int code;
    const char *words;
};

const Known Reasons[] = {
    {ENOENT, "o arquivo ou a pasta não existe"},
    {EACCES, "sem permissão de acesso"},
    {EPERM, "operação não permitida"},
    {ENOSPC, "disco cheio"},
    {EDQUOT, "cota de disco esgotada"},
    {EROFS, "o disco só permite leitura"},
    {EISDIR, "é uma pasta, não um arquivo"},
    {ENOTDIR, "uma parte do caminho não é uma pasta"},
    {EEXIST, "o arquivo já existe"},
    {ENAMETOOLONG, "nome de arquivo longo demais"},
    {EMFILE, "arquivos abertos demais neste programa"},
    {ENFILE, "arquivos abertos demais no sistema"},
    {EIO, "erro de leitura ou gravação no disco"},
    {EBUSY, "o arquivo está em uso"},
    {ETXTBSY, "o arquivo está em uso"},
    {ECONNREFUSED, "conexão recusada"},
    {ETIMEDOUT, "tempo esgotado"},
    {EADDRINUSE, "o endereço já está em uso"},
    {EADDRNOTAVAIL, "o endereço não pertence a este computador"},
};

} // namespace

QString systemReason(const QString &reason)
{
    for (const Known &known : Reasons) {
        if (reason.compare(QString::fromLocal8Bit(std::strerror(known.code)), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(known.words);
    }
    return reason;
}
