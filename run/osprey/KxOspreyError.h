// Status codes of the database server that the client relies on by name.
#pragma once

#include <cstdint>

namespace kx {

constexpr int32_t isc_arith_except = 335544321;
constexpr int32_t isc_bad_db_format = 335544323;
constexpr int32_t isc_io_error = 335544344;
constexpr int32_t isc_random = 335544382;  // a failure told by its text alone (one string argument)
constexpr int32_t isc_segment = 335544366;  // a segment was read only in part
constexpr int32_t isc_segstr_eof = 335544367;  // no more segments
constexpr int32_t isc_except = 335544517;  // a user-defined exception was raised
constexpr int32_t isc_network_error = 335544721;
constexpr int32_t isc_net_read_err = 335544726;
constexpr int32_t isc_lost_db_connection = 335544741;
// Code within facility 0 of a failed network connection.
constexpr int32_t isc_network_error_code = 401;

// Status-vector argument tags.
constexpr int32_t isc_arg_end = 0;
constexpr int32_t isc_arg_gds = 1;
constexpr int32_t isc_arg_string = 2;
constexpr int32_t isc_arg_number = 4;

}  // namespace kx
