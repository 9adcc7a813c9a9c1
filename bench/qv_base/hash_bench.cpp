// Throughput of the engine's CRC-32, SHA-256 and AES-128-CBC next to zlib and
// OpenSSL on the same buffers.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <openssl/sha.h>
#include <random>
#include <vector>
#include <zlib.h>

#include "base/aes.h"
#include "base/crc32.h"
#include "base/sha256.h"

namespace {

// The fixed seed gives the same bytes on each call, so an engine function and its library
// counterpart work on identical input. Each byte is the low 8 bits of one generator output.
std::vector<unsigned char> hashBenchData(size_t n)
{
    std::mt19937 gen(12345);
    std::vector<unsigned char> v(n);
    for (auto& b : v) {
        b = static_cast<unsigned char>(gen());
    }
    return v;
}

const unsigned char kHashBenchKey[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

void BM_Crc32_Qv(benchmark::State& state)
{
    auto data = hashBenchData(size_t(state.range(0)));
    for (auto _ : state) {
        // The result is handed to DoNotOptimize, as the compiler could otherwise drop a call whose
        // value nobody uses.
        benchmark::DoNotOptimize(Qv::crc32(data.data(), Qv::s32(data.size())));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_Crc32_Zlib(benchmark::State& state)
{
    auto data = hashBenchData(size_t(state.range(0)));
    for (auto _ : state) {
        // The unqualified name is zlib's function, while the engine's has to be written with Qv::.
        // 0 is the starting value for a new checksum.
        benchmark::DoNotOptimize(crc32(0L, data.data(), uInt(data.size())));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_Sha256_Qv(benchmark::State& state)
{
    auto data = hashBenchData(size_t(state.range(0)));
    // Eight 32-bit words make 256 bits, the same size as the 32 bytes OpenSSL fills below.
    Qv::u32 digest[8];
    for (auto _ : state) {
        Qv::sha256(digest, data.data(), Qv::s32(data.size()));
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_Sha256_OpenSsl(benchmark::State& state)
{
    auto data = hashBenchData(size_t(state.range(0)));
    unsigned char md[32];
    for (auto _ : state) {
        SHA256(data.data(), data.size(), md);
        benchmark::DoNotOptimize(md);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_Aes128Cbc_Qv(benchmark::State& state)
{
    auto data = hashBenchData(size_t(state.range(0)));
    for (auto _ : state) {
        // The call gets one buffer and no separate output, so each pass works on what the last one
        // left in data. ClobberMemory makes the compiler treat those writes as seen.
        Qv::aes128CbcCrypt(data.data(), Qv::s32(data.size()), kHashBenchKey);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_Aes128Cbc_OpenSsl(benchmark::State& state)
{
    auto data = hashBenchData(size_t(state.range(0)));
    // The extra block leaves room beyond the input size for EVP_EncryptUpdate, which may need up
    // to one block more than it is given.
    std::vector<unsigned char> out(data.size() + 16);
    unsigned char iv[16] = {};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    for (auto _ : state) {
        int n = 0;
        // Starting again in each pass restarts the CBC chain and puts the key setup inside the
        // timed part. Padding is set afterwards, once the context has its cipher. With padding off
        // and whole blocks as input, the update writes everything and no final call is needed.
        EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, kHashBenchKey, iv);
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        EVP_EncryptUpdate(ctx, out.data(), &n, data.data(), int(data.size()));
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

} // namespace

// Both sizes are multiples of the 16-byte AES block (256 and 65536 blocks), which the unpadded
// OpenSSL run depends on. Keep that if sizes are added.
BENCHMARK(BM_Crc32_Qv)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_Crc32_Zlib)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_Sha256_Qv)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_Sha256_OpenSsl)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_Aes128Cbc_Qv)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_Aes128Cbc_OpenSsl)->Arg(4096)->Arg(1 << 20);
