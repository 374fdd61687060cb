// PBKDF2-HMAC-SHA1 key derivation on each engine this processor has: keys of AES-256
// zip entries (66 bytes, 1000 iterations, a salt each) derived in batches, as the archive
// writer and the zip reader do. Prints chains (output blocks) per second for each engine
// this processor has, or for the one named (chosen: the one the program picks).
//   tx_bench_pbkdf2 [KEYS] [BATCH] [portable|sha-ni|avx2|avx-512|chosen]

#include "formats/Pbkdf2.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using tx::Internal::TSha1Engine;

constexpr size_t KeyLength = 66;
constexpr size_t BlocksPerKey = 4;

double ChainsPerSecond(std::optional<TSha1Engine> engine, size_t keys, size_t batch) {
    std::vector<std::string> salts(batch);
    const auto start = std::chrono::steady_clock::now();
    for (size_t done = 0; done < keys; done += batch) {
        std::vector<std::string_view> views;
        for (size_t i = 0; i < batch; ++i) {
            salts[i] = "salt-of-entry-" + std::to_string(done + i);
            views.push_back(salts[i]);
        }
        tx::Pbkdf2HmacSha1Batch("bench-password", views, 1000, KeyLength, engine);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return static_cast<double>(keys * BlocksPerKey) / took.count();
}

} // namespace

int main(int argc, char** argv) {
    const size_t keys = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 2000;
    const size_t batch = std::max<size_t>(1, argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 4);
    const std::string only = argc > 3 ? argv[3] : "";
    const struct {
        const char* name;
        std::optional<TSha1Engine> engine;
    } rows[] = {{"portable", TSha1Engine::Portable},
                {"sha-ni", TSha1Engine::ShaNi},
                {"avx2", TSha1Engine::Avx2},
                {"avx-512", TSha1Engine::Avx512},
                {"chosen", std::nullopt}};
    for (const auto& row : rows) {
        if (!only.empty() && only != row.name)
            continue;
        if (row.engine && !tx::Internal::HaveSha1Engine(*row.engine)) {
            std::printf("%-9s not on this processor\n", row.name);
            continue;
        }
        const size_t n = row.engine == TSha1Engine::Portable && only.empty() ? keys / 8 : keys;
        std::printf("%-9s %10.0f chains/s (%zu keys in batches of %zu)\n", row.name,
                    ChainsPerSecond(row.engine, n, batch), n, batch);
    }
}
