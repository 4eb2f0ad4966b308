/*
 * Permutes strings of numerals under an AES key, keeping length and radix. The AnyLength calls
 * choose by length alone: strings of at least minLen go through ten Feistel rounds on big numbers,
 * shorter ones through a ranking of the whole domain. Both paths draw their pseudorandom bytes
 * from the same CBC-MAC helper and separate their inputs by the first byte. The constructor fixes
 * key, radix, minimum length and AES variant; each later call builds its own cipher context and
 * working buffers and writes the result over its input.
 */
#include "platform/components/crypto/ff1.h"

#include <endian.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "platform/components/crypto/keys.h"

namespace crv::crypto {
namespace {

constexpr std::size_t kBlock = 16;

// A byte buffer that is wiped before its memory goes back. Its size is fixed at birth so no
// reallocation ever leaves an unwiped copy behind.
class WipedBytes {
 public:
  explicit WipedBytes(std::size_t n) : v_(n, 0) {}
  ~WipedBytes() { OPENSSL_cleanse(v_.data(), v_.size()); }
  WipedBytes(const WipedBytes&) = delete;
  WipedBytes& operator=(const WipedBytes&) = delete;
  unsigned char* data() { return v_.data(); }
  std::size_t size() const { return v_.size(); }
  unsigned char& operator[](std::size_t i) { return v_[i]; }

 private:
  std::vector<unsigned char> v_;
};

// The numbers hold halves of clear text, so they are cleared as well as freed.
struct BnFree {
  void operator()(BIGNUM* b) const { BN_clear_free(b); }
};
struct BnCtxFree {
  void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;
using BnCtx = std::unique_ptr<BN_CTX, BnCtxFree>;

// Takes OpenSSL's convention of 1 for success, so both 0 and negative results throw. Calls that
// return a pointer are turned into 1 or 0 first.
void ensure(int ok, const char* what) {
  if (ok != 1) throw CryptoError(std::string("FF1: ") + what + " failed");
}

Bn newBn() {
  BIGNUM* b = BN_new();
  if (!b) throw std::bad_alloc();
  return Bn(b);
}

// AES in ECB mode, used only block by block: as the PRF's CBC-MAC and for the PRF's
// extension blocks.
class Aes {
 public:
  Aes(const EVP_CIPHER* cipher, const unsigned char* key) : ctx_(EVP_CIPHER_CTX_new()) {
    if (!ctx_) throw std::bad_alloc();
    ensure(EVP_EncryptInit_ex2(ctx_.get(), cipher, key, nullptr, nullptr), "AES key set-up");
    // Input comes in whole blocks and no final call is made, so there is nothing to pad.
    EVP_CIPHER_CTX_set_padding(ctx_.get(), 0);
  }

  // n whole blocks; in and out may be the same buffer.
  void blocks(const unsigned char* in, unsigned char* out, std::size_t n) {
    constexpr std::size_t kChunk = 1 << 16;  // blocks per call, so lengths fit an int
    while (n > 0) {
      std::size_t k = std::min(n, kChunk);
      int outLen = 0;
      ensure(EVP_EncryptUpdate(ctx_.get(), out, &outLen, in, static_cast<int>(k * kBlock)), "AES");
      in += k * kBlock;
      out += k * kBlock;
      n -= k;
    }
  }

  // CBC-MAC with a zero starting value over whole blocks; the result goes to y.
  void cbcMac(const unsigned char* msg, std::size_t nBlocks, unsigned char* y) {
    // y is both the chaining value and the result, so it must not overlap msg.
    std::memset(y, 0, kBlock);
    for (std::size_t j = 0; j < nBlocks; ++j) {
      for (std::size_t k = 0; k < kBlock; ++k) y[k] ^= msg[j * kBlock + k];
      blocks(y, y, 1);
    }
  }

 private:
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx_;
};

// Fills from the last byte backwards: 10 in 3 bytes gives 0, 0, 10. Bits that do not fit are
// dropped, so callers bound the value first.
void putBigEndian(unsigned char* out, std::uint64_t value, int bytes) {
  for (int k = bytes - 1; k >= 0; --k) {
    out[k] = static_cast<unsigned char>(value & 0xFF);
    value >>= 8;
  }
}

}  // namespace

struct Ff1::Impl {
  std::vector<unsigned char> key;
  unsigned radix = 0;
  std::size_t minLen = 0;
  EVP_CIPHER* cipher = nullptr;

  ~Impl() {
    OPENSSL_cleanse(key.data(), key.size());
    // Still null if the constructor threw before fetching the cipher; the free call accepts that.
    EVP_CIPHER_free(cipher);
  }

  // A numeral at or above the radix would make two strings read as one number: in radix 10, {1,
  // 12} and {2, 2} are both 22, and the permutation could not be undone.
  void checkNumerals(std::span<const std::uint32_t> x) const {
    for (std::uint32_t d : x)
      if (d >= radix) throw std::invalid_argument("FF1: numeral outside the radix");
  }

  // NUM_radix(X): the numerals read as a number, most significant first.
  void num(BIGNUM* out, std::span<const std::uint32_t> x) const {
    BN_zero(out);
    // In radix 10, {4, 0, 7} builds up as 4, 40, 407.
    for (std::uint32_t d : x) {
      ensure(BN_mul_word(out, radix), "BN_mul_word");
      ensure(BN_add_word(out, d), "BN_add_word");
    }
  }

  // STR^m_radix(value) into out (m = out.size()).
  void str(const BIGNUM* value, std::span<std::uint32_t> out) const {
    Bn copy(BN_dup(value));
    if (!copy) throw std::bad_alloc();
    // Each division leaves the quotient in the copy and returns the remainder, which is the next
    // numeral from the right. Filling every place keeps leading zeros: 407 in four places is 0, 4,
    // 0, 7.
    for (std::size_t k = out.size(); k-- > 0;) {
      BN_ULONG r = BN_div_word(copy.get(), radix);
      if (r == static_cast<BN_ULONG>(-1)) throw CryptoError("FF1: BN_div_word failed");
      out[k] = static_cast<std::uint32_t>(r);
    }
  }

  void ff1(std::span<const unsigned char> tweak, std::span<std::uint32_t> x, bool encrypt) const {
    const std::size_t n = x.size();
    if (n < minLen) throw std::invalid_argument("FF1: numeral string shorter than the radix allows");
    // Both lengths are written into four-byte fields of the first block below.
    if (n > 0xFFFFFFFFu || tweak.size() > 0xFFFFFFFFu) throw std::invalid_argument("FF1: input too long");
    checkNumerals(x);
    const std::size_t t = tweak.size();
    // For odd lengths the second half is one longer: n = 7 gives u = 3 and v = 4.
    const std::size_t u = n / 2, v = n - u;

    BnCtx ctx(BN_CTX_new());
    if (!ctx) throw std::bad_alloc();
    Bn ru = newBn(), rv = newBn(), top = newBn();
    // ru and rv become radix^u and radix^v, the moduli for the two half lengths. Since v is u or u
    // + 1, one more multiplication at most turns the first into the second.
    ensure(BN_one(ru.get()), "BN_one");
    for (std::size_t k = 0; k < u; ++k) ensure(BN_mul_word(ru.get(), radix), "BN_mul_word");
    ensure(BN_copy(rv.get(), ru.get()) ? 1 : 0, "BN_copy");
    if (v > u) ensure(BN_mul_word(rv.get(), radix), "BN_mul_word");
    // b = ceil(ceil(v * log2(radix)) / 8): the bytes needed for the largest v-numeral value.
    ensure(BN_copy(top.get(), rv.get()) ? 1 : 0, "BN_copy");
    ensure(BN_sub_word(top.get(), 1), "BN_sub_word");
    const std::size_t b = static_cast<std::size_t>(BN_num_bytes(top.get()));
    // Sixteen decimal digits give v = 8; the largest half, 99999999, needs b = 4 bytes, so d = 8.
    // Taking at least four bytes more than b keeps the later reduction by the modulus close to
    // uniform.
    const std::size_t d = 4 * ((b + 3) / 4) + 4;

    Bn a = newBn(), bb = newBn(), c = newBn(), y = newBn();
    num(a.get(), x.first(u));
    num(bb.get(), x.subspan(u));

    // Brings the whole input to a multiple of 16. With a 7-byte tweak and b = 4, 12 bytes follow
    // the header, so pad is 4 and pq is 32 bytes long. The padding bytes stay zero from
    // construction.
    const std::size_t pad = (kBlock - (t + b + 1) % kBlock) % kBlock;
    WipedBytes pq(kBlock + t + pad + 1 + b);
    pq[0] = 1;
    pq[1] = 2;
    pq[2] = 1;
    putBigEndian(&pq[3], radix, 3);
    pq[6] = 10;
    pq[7] = static_cast<unsigned char>(u % 256);
    putBigEndian(&pq[8], n, 4);
    putBigEndian(&pq[12], t, 4);
    if (t) std::memcpy(&pq[kBlock], tweak.data(), t);
    // Everything before this offset is the same in all rounds; only the round number and the half
    // value after it are rewritten.
    const std::size_t roundAt = kBlock + t + pad;

    const std::size_t sBlocks = (d + kBlock - 1) / kBlock;
    WipedBytes s(sBlocks * kBlock);
    WipedBytes ext(kBlock);
    Aes aes(cipher, key.data());

    for (int step = 0; step < 10; ++step) {
      // Decryption undoes the rounds from the last to the first, and the round number is part of
      // the MAC input, so it must count down too.
      const int i = encrypt ? step : 9 - step;
      pq[roundAt] = static_cast<unsigned char>(i);
      // Encryption feeds B to the MAC and then moves it into A, so decryption finds that same
      // value in A. Left-padding to b bytes overwrites the previous round's value completely.
      if (BN_bn2binpad(encrypt ? bb.get() : a.get(), &pq[roundAt + 1], static_cast<int>(b)) < 0)
        throw CryptoError("FF1: numeral value too large");
      aes.cbcMac(pq.data(), pq.size() / kBlock, s.data());
      // Needed only when d exceeds 16, which starts at b = 13 with d = 20. Further blocks are the
      // encryption of the first one XORed with the block number.
      for (std::size_t j = 1; j < sBlocks; ++j) {
        std::memcpy(ext.data(), s.data(), kBlock);
        unsigned char counter[kBlock] = {};
        putBigEndian(counter + 8, j, 8);
        for (std::size_t k = 0; k < kBlock; ++k) ext[k] ^= counter[k];
        aes.blocks(ext.data(), s.data() + j * kBlock, 1);
      }
      if (!BN_bin2bn(s.data(), static_cast<int>(d), y.get())) throw CryptoError("FF1: BN_bin2bn failed");
      // The half being replaced has u numerals in even rounds and v in odd ones. After ten rounds
      // the lengths are back where they began, so A fits the first u places again.
      const BIGNUM* modulus = (i % 2 == 0) ? ru.get() : rv.get();
      if (encrypt) {
        ensure(BN_mod_add(c.get(), a.get(), y.get(), modulus, ctx.get()), "BN_mod_add");
        // Only pointers move; c is left with an old number that the next round overwrites.
        a.swap(bb);  // A := B
        bb.swap(c);  // B := C
      } else {
        ensure(BN_mod_sub(c.get(), bb.get(), y.get(), modulus, ctx.get()), "BN_mod_sub");
        bb.swap(a);  // B := A
        a.swap(c);   // A := C
      }
    }
    str(a.get(), x.first(u));
    str(bb.get(), x.subspan(u));
  }

  // The small-domain permutation described in the header.
  void small(std::span<const unsigned char> tweak, std::span<std::uint32_t> x, bool encrypt) const {
    const std::size_t n = x.size();
    if (n == 0) return;
    if (n >= minLen) throw std::logic_error("FF1: small-domain permutation used on a long string");
    if (tweak.size() > 0xFFFFFFFFu) throw std::invalid_argument("FF1: tweak too long");
    checkNumerals(x);
    // The numerals 1, 2, 2, 5 in radix 10 give domain 10000 and value 1225. Being shorter than
    // minLen keeps the domain below a million, so the table stays bounded and each value fits the
    // four bytes used below.
    std::uint64_t domain = 1, value = 0;
    for (std::uint32_t d : x) {
      domain *= radix;
      value = value * radix + d;
    }

    // Header block of its own kind (first byte 2; FF1's PRF blocks start with 1), so no tag
    // input is ever an FF1 PRF input or a prefix of one.
    const std::size_t t = tweak.size();
    // The tweak is filled up with zeros to whole blocks; its true length in the header keeps it
    // distinct from a tweak that really ends in zeros.
    WipedBytes msg(kBlock + (t + kBlock - 1) / kBlock * kBlock);
    msg[0] = 2;
    putBigEndian(&msg[1], radix, 3);
    // With the length in the MAC, strings of three and four numerals get unrelated permutations
    // even under the same tweak.
    putBigEndian(&msg[4], n, 4);
    putBigEndian(&msg[8], t, 4);
    if (t) std::memcpy(&msg[kBlock], tweak.data(), t);

    Aes aes(cipher, key.data());
    WipedBytes h(kBlock);
    // Header and tweak are the same for every value, so their MAC is computed once and each value
    // then costs one more block.
    aes.cbcMac(msg.data(), msg.size() / kBlock, h.data());
    WipedBytes tags(static_cast<std::size_t>(domain) * kBlock);
    for (std::uint64_t w = 0; w < domain; ++w) {
      unsigned char* tag = tags.data() + w * kBlock;
      std::memcpy(tag, h.data(), kBlock);
      unsigned char last[4];
      putBigEndian(last, w, 4);
      // This is the last CBC-MAC step for a block holding twelve zero bytes and w; the encryption
      // after the loop completes all of them in place.
      for (int k = 0; k < 4; ++k) tag[12 + k] ^= last[k];
    }
    aes.blocks(tags.data(), tags.data(), static_cast<std::size_t>(domain));
    // The tags as pairs of big-endian halves order exactly as the bytes do.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> order(static_cast<std::size_t>(domain));
    const unsigned char* tag = tags.data();
    for (auto& pair : order) {
      std::uint64_t hi, lo;
      std::memcpy(&hi, tag, 8);
      std::memcpy(&lo, tag + 8, 8);
      pair = {be64toh(hi), be64toh(lo)};
      tag += kBlock;
    }

    // With the tags 50, 20, 90 for the values 0, 1, 2, value 0 enciphers to 1 because one tag is
    // smaller. Deciphering 1 picks the tag of rank 1, which is 50, and finds it at index 0.
    std::uint64_t result = 0;
    if (encrypt) {
      const auto mine = order[static_cast<std::size_t>(value)];
      for (const auto& tag : order)
        if (tag < mine) ++result;
    } else {
      // Each tag is distinct (AES of distinct blocks), so ranks are unique: find the tag of
      // rank `value` and recover its value.
      const std::size_t rank = static_cast<std::size_t>(value);
      // A copy is rearranged because the position in order is itself the value being looked for.
      std::vector<std::pair<std::uint64_t, std::uint64_t>> sorted(order);
      std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(rank), sorted.end());
      const auto wanted = sorted[rank];
      OPENSSL_cleanse(sorted.data(), sorted.size() * sizeof sorted[0]);
      result = static_cast<std::uint64_t>(std::find(order.begin(), order.end(), wanted) - order.begin());
    }
    OPENSSL_cleanse(order.data(), order.size() * sizeof order[0]);
    // Writes all n places, so a result of 42 for n = 4 becomes 0, 0, 4, 2.
    for (std::size_t k = n; k-- > 0;) {
      x[k] = static_cast<std::uint32_t>(result % radix);
      result /= radix;
    }
  }
};

Ff1::Ff1(std::span<const unsigned char> key, unsigned radix) : impl_(std::make_unique<Impl>()) {
  const char* name = nullptr;
  switch (key.size()) {
    case 16: name = "AES-128-ECB"; break;
    case 24: name = "AES-192-ECB"; break;
    case 32: name = "AES-256-ECB"; break;
    default: throw std::invalid_argument("FF1: the key must be 16, 24 or 32 bytes");
  }
  if (radix < 2 || radix > 65536) throw std::invalid_argument("FF1: radix outside 2..65536");
  impl_->key.assign(key.begin(), key.end());
  impl_->radix = radix;
  // Radix 10 gives 6, and radix 52 gives 4, as 52^3 is 140608 and 52^4 is 7311616. The product
  // stays below 1000000 times 65536, far inside 64 bits.
  std::uint64_t span = 1;
  while (span < 1000000) {
    span *= radix;
    ++impl_->minLen;
  }
  impl_->cipher = EVP_CIPHER_fetch(nullptr, name, nullptr);
  if (!impl_->cipher) throw CryptoError("FF1: AES is not available");
}

Ff1::~Ff1() = default;

unsigned Ff1::radix() const { return impl_->radix; }
std::size_t Ff1::minLength() const { return impl_->minLen; }

void Ff1::encrypt(std::span<const unsigned char> tweak, std::span<std::uint32_t> numerals) const {
  impl_->ff1(tweak, numerals, true);
}
void Ff1::decrypt(std::span<const unsigned char> tweak, std::span<std::uint32_t> numerals) const {
  impl_->ff1(tweak, numerals, false);
}

void Ff1::encryptAnyLength(std::span<const unsigned char> tweak, std::span<std::uint32_t> numerals) const {
  // The length does not change in enciphering, so decryptAnyLength takes the same branch for the
  // result.
  if (numerals.size() >= impl_->minLen) impl_->ff1(tweak, numerals, true);
  else impl_->small(tweak, numerals, true);
}
void Ff1::decryptAnyLength(std::span<const unsigned char> tweak, std::span<std::uint32_t> numerals) const {
  if (numerals.size() >= impl_->minLen) impl_->ff1(tweak, numerals, false);
  else impl_->small(tweak, numerals, false);
}

}  // namespace crv::crypto
