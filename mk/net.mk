# Network components: libcurl carries HTTP, HTTPS, FTP and SMTP; the tests start their
# own HTTP/HTTPS server (Python, a certificate made with openssl at test time)
# and an FTP server (pyftpdlib) on loopback ports.
PACKAGES += libcurl4-openssl-dev python3-pyftpdlib openssl python3
# The version check verifies installers' signatures with OpenSSL; the mail
# tests run their own SMTP server (aiosmtpd) delivering into a Maildir.
PACKAGES += libssl-dev python3-aiosmtpd
# The download benchmark runs the curl command as its peer.
BENCH_PACKAGES += curl
