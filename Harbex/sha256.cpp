#include "Harbex/sha256.h"

#ifdef _WIN32
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on
#else
#include <nettle/sha2.h>
#endif

namespace harbex {

#ifdef _WIN32

// The system's CNG provider. A failure here means a broken system (the
// algorithm is always present); the digest is then all zeros.
Sha256Digest sha256(std::string_view data) {
  Sha256Digest digest{};
  BCRYPT_ALG_HANDLE alg = nullptr;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
    return digest;
  }
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (BCRYPT_SUCCESS(BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0, 0))) {
    auto* bytes = reinterpret_cast<PUCHAR>(const_cast<char*>(data.data()));
    bool ok = true;
    // BCryptHashData takes 32-bit lengths.
    for (size_t done = 0; ok && done < data.size();) {
      ULONG n = static_cast<ULONG>(std::min<size_t>(data.size() - done, 1u << 30));
      ok = BCRYPT_SUCCESS(BCryptHashData(hash, bytes + done, n, 0));
      done += n;
    }
    if (!ok || !BCRYPT_SUCCESS(BCryptFinishHash(hash, digest.data(), digest.size(), 0))) digest = {};
    BCryptDestroyHash(hash);
  }
  BCryptCloseAlgorithmProvider(alg, 0);
  return digest;
}

#else

Sha256Digest sha256(std::string_view data) {
  sha256_ctx ctx;
  sha256_init(&ctx);
  sha256_update(&ctx, data.size(), reinterpret_cast<const std::uint8_t*>(data.data()));
  Sha256Digest digest;
  sha256_digest(&ctx, digest.size(), digest.data());
  return digest;
}

#endif

}  // namespace harbex
