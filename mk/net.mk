# Network grabbers: libcurl carries HTTP, HTTPS and FTP; the tests start their
# own HTTP/HTTPS server (Python, a certificate made with openssl at test time)
# and an FTP server (pyftpdlib) on loopback ports.
PACKAGES += libcurl4-openssl-dev python3-pyftpdlib openssl python3
# The download benchmark runs the curl command as its peer.
BENCH_PACKAGES += curl
