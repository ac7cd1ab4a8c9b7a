#pragma once

#include <string>

// A throwaway certificate authority and a server certificate it signed, for HTTPS tests. Made
// fresh on each call (P-256 keys, valid for a day), so no private key is ever kept in the tree.
struct TestCertificates
{
    std::string caFile; // the CA certificate a client should trust (PEM)
    std::string certFile; // the server certificate for 127.0.0.1 and localhost (PEM)
    std::string keyFile; // the server's private key (PEM)
};

// Writes ca.pem, server.pem and server.key into `dir`; gives empty paths on failure.
TestCertificates makeTestCertificates(const std::string &dir);
