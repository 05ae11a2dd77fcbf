#pragma once

#include "platform/wire/ClientTransport.h"

#include <QString>

// How the client trusts the server it reaches, from "SysSetup.ini" [user]:
// - tls_ca_file: a CA bundle checks the chain and the server's name (a chain's own CA);
// - tls_fingerprint: the server's certificate must have this SHA-256 fingerprint;
// - otherwise the local server's own certificate file for a loopback address, and for any other
//   server the certificate it showed the first time, kept in kKnownServers beside the settings;
//   a server that later shows another one is refused until its line there is removed;
inline constexpr char kKnownServers[] = "KnownServers.ini";
inline constexpr char kKnownServersSection[] = "certificates";
// The certificate the local server makes in the settings folder it shares with this client.
inline constexpr char kLocalServerCertificate[] = "Marovi_Zaduva_Server.crt";

// The transport's streams, with the trust above read afresh at every connect.
zd::ClientTransport::StreamFactory serverStreamFactory();

// Plain TCP for every connection from now on, for the tests of the bare protocol whose servers run
// with --plain; no setting of a shop turns TLS off. Returns the previous value.
bool setPlainWireForTests(bool plain);
