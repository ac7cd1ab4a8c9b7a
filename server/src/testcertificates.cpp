/*
 * Builds a self-signed test CA and a server certificate signed by it, then writes both and the
 * server key as PEM files. makeTestCertificates creates the keys first, then the CA, since the
 * server certificate needs the CA's name and key. The CA's private key is not written and goes
 * away with the call. A failed step ends in empty paths.
 */
#include "testcertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

namespace
{

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

Key newKey()
{
    return Key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
}

bool addExtension(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The context supplies the certificates that some values are derived from, such as the "hash"
    // key identifier.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) {
        return false;
    }
    // X509_add_ext stores a copy, so the extension made here must be freed either way. Position -1
    // appends it.
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// A null issuer makes the certificate self-signed: it then names itself as issuer and is signed
// with its own key. Returns null on failure.
Cert newCertificate(EVP_PKEY *key, const char *commonName, long serial, X509 *issuer, EVP_PKEY *issuerKey, bool ca)
{
    Cert cert(X509_new(), &X509_free);
    // The field counts from zero, so 2 means X.509 version 3, which extensions require.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Starting an hour in the past tolerates a client clock that runs slightly behind.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    // Must come before the extensions, because the subject key identifier is a hash of this key.
    X509_set_pubkey(cert.get(), key);
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("Lumora test"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(commonName), -1, -1, 0);
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    X509 *signer = issuer ? issuer : cert.get();
    bool ok = true;
    if (ca) {
        ok = ok && addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        ok = ok && addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        ok = ok && addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        ok = ok && addExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
        ok = ok && addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        // TLS clients match the address they connect to against these names.
        ok = ok && addExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    }
    ok = ok && addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    // Signing comes last because the signature covers all the fields set above.
    if (!ok || X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) == 0) {
        return Cert(nullptr, &X509_free);
    }
    return cert;
}

// Writes the certificate if there is one, otherwise the key, unencrypted.
bool writePem(const std::string &path, X509 *cert, EVP_PKEY *key)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) {
        return false;
    }
    const bool ok = cert ? PEM_write_X509(f, cert) == 1 : PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    // fclose runs first, so the file is closed even after a failed write, and an error while
    // flushing counts as failure.
    return std::fclose(f) == 0 && ok;
}

} // namespace

TestCertificates makeTestCertificates(const std::string &dir)
{
    const Key caKey = newKey();
    const Key serverKey = newKey();
    if (!caKey || !serverKey) {
        return {};
    }
    const Cert ca = newCertificate(caKey.get(), "Lumora Test CA", 1, nullptr, nullptr, true);
    if (!ca) {
        return {};
    }
    const Cert server = newCertificate(serverKey.get(), "127.0.0.1", 2, ca.get(), caKey.get(), false);
    if (!server) {
        return {};
    }
    TestCertificates files { dir + "/ca.pem", dir + "/server.pem", dir + "/server.key" };
    // Stops at the first failure; files written before it stay in the directory.
    if (!writePem(files.caFile, ca.get(), nullptr) || !writePem(files.certFile, server.get(), nullptr) || !writePem(files.keyFile, nullptr, serverKey.get())) {
        return {};
    }
    return files;
}
