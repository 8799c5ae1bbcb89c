// What a refused login costs, by why it is refused, beside a bare PBKDF2
// derivation of a current hash (OpenSSL, the same iterations) in the same
// process, round by round (rounds.h): a name that does not exist, a wrong
// password on a current hash and on an older, cheaper one all cost the floor
// (time_ratio near 1), so the answer's time tells a stranger nothing.
#include "rounds.h"

#include "data/database.h"
#include "data/passwordhash.h"
#include "data/query.h"
#include "shell/userauth.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

namespace {

struct Office
{
    QTemporaryDir dir;
    Database db = Database::create(dir.filePath("BDRecibos.sqlite"));
    Office()
    {
        Query(db, "INSERT INTO tbuser (Nome, Senha) VALUES ('ATUAL', :a), ('ANTIGO', :b)")
            .bind("a", PasswordHash::make("segredo1"))
            .bind("b", PasswordHash::make("segredo1", 12000)) // 50 times cheaper, as an old version made them
            .exec();
    }
};

Office &office()
{
    static Office o;
    return o;
}

// The floor: one bare derivation with the current iterations.
void derive()
{
    const QByteArray salt(16, 's');
    unsigned char key[32];
    PKCS5_PBKDF2_HMAC("errada", 6, reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                      PasswordHash::Iterations, EVP_sha256(), int(sizeof key), key);
    benchmark::DoNotOptimize(key);
}

void refused(benchmark::State &state, const char *name)
{
    const Sides sides = alternate(state, derive, [&] {
        benchmark::DoNotOptimize(logIn(office().db, QString::fromLatin1(name), QStringLiteral("errada")));
    });
    state.counters["floor_ms"] = sides.floor.seconds * 1000;
}

void BM_LoginUnknownName(benchmark::State &state) { refused(state, "NINGUEM"); }
void BM_LoginWrongPasswordCurrentHash(benchmark::State &state) { refused(state, "ATUAL"); }
void BM_LoginWrongPasswordOlderHash(benchmark::State &state) { refused(state, "ANTIGO"); }

BENCHMARK(BM_LoginUnknownName)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Rounds);
BENCHMARK(BM_LoginWrongPasswordCurrentHash)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Rounds);
BENCHMARK(BM_LoginWrongPasswordOlderHash)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Rounds);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
