# Script interpreter family: its adapter benchmark embeds Lua to call the
# same C++ objects the scripts call.
BENCH_PACKAGES += liblua5.4-dev
