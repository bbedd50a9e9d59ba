# The release channel compiled into the kiosk: where the updater finds the
# release manifest, the key releases must be signed with, and whom it trusts
# for the release host's TLS certificate.
#
#   VESTORA_UPDATE_ENDPOINT  HTTPS address of the release manifest
#   VESTORA_UPDATE_PUBKEY    base64 of the minisign public-key file text
#   VESTORA_UPDATE_CA_FILE   optional PEM file of the authority the release
#                            host's certificate must chain to (pinned: trusted
#                            instead of the system's store); its content is
#                            compiled in. Empty: the system's certificate store.
#
# Development and test builds (the default) fall back to the development
# release key and TLS certificate that scripts/release/make-dev-key.sh makes
# under var/release/ (git-ignored), and to the loopback release host of the
# reference back end.
#
# A release build is configured with -DVESTORA_RELEASE=ON. It takes nothing
# from var/release/ and refuses to configure unless VESTORA_UPDATE_PUBKEY and
# an https VESTORA_UPDATE_ENDPOINT on a host other than the loopback are
# given; the development key and certificate are refused outright.
#
# Sets _update_endpoint and _update_pubkey (for the compile definitions) and
# VESTORA_PINNED_AUTHORITY_SOURCE (a source of the updater library).

option(VESTORA_RELEASE "Release build: the release channel must be given, nothing of the development key is used" OFF)

if(VESTORA_RELEASE)
  set(_update_endpoint_default "")
else()
  set(_update_endpoint_default "https://127.0.0.1:4443/releases/latest.json")
endif()
set(VESTORA_UPDATE_ENDPOINT "${_update_endpoint_default}" CACHE STRING
  "HTTPS address of the release manifest")
set(VESTORA_UPDATE_PUBKEY "" CACHE STRING
  "Release-signing public key: base64 of the minisign public-key file text (development builds: empty for the development key)")
set(VESTORA_UPDATE_CA_FILE "" CACHE FILEPATH
  "PEM authority pinned for the release host, compiled in (empty: the system's store; development builds: the development certificate)")

set(_dev_release_dir "${CMAKE_CURRENT_SOURCE_DIR}/../var/release")
set(_dev_pubkey_file "${_dev_release_dir}/minisign.pub.b64")
set(_dev_cert_file "${_dev_release_dir}/tls/cert.pem")
set(_update_endpoint "${VESTORA_UPDATE_ENDPOINT}")
string(STRIP "${VESTORA_UPDATE_PUBKEY}" _update_pubkey)
set(_update_ca_pem "")
if(NOT VESTORA_UPDATE_CA_FILE STREQUAL "")
  if(NOT EXISTS "${VESTORA_UPDATE_CA_FILE}" OR IS_DIRECTORY "${VESTORA_UPDATE_CA_FILE}")
    message(FATAL_ERROR "VESTORA_UPDATE_CA_FILE: no such file: ${VESTORA_UPDATE_CA_FILE}")
  endif()
  file(READ "${VESTORA_UPDATE_CA_FILE}" _update_ca_pem)
  if(NOT _update_ca_pem MATCHES "-----BEGIN CERTIFICATE-----")
    message(FATAL_ERROR "VESTORA_UPDATE_CA_FILE: ${VESTORA_UPDATE_CA_FILE} holds no PEM certificate")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${VESTORA_UPDATE_CA_FILE}")
endif()

if(VESTORA_RELEASE)
  set(_release_errors "")
  if(_update_pubkey STREQUAL "")
    string(APPEND _release_errors "\n  VESTORA_UPDATE_PUBKEY is not set: give the release-signing public key (base64 of the minisign public-key file text).")
  elseif(NOT _update_pubkey MATCHES "^[A-Za-z0-9+/]+=*$")
    string(APPEND _release_errors "\n  VESTORA_UPDATE_PUBKEY is not base64 of a minisign public-key file.")
  elseif(EXISTS "${_dev_pubkey_file}")
    file(READ "${_dev_pubkey_file}" _dev_pubkey)
    string(STRIP "${_dev_pubkey}" _dev_pubkey)
    if(_update_pubkey STREQUAL _dev_pubkey)
      string(APPEND _release_errors "\n  VESTORA_UPDATE_PUBKEY is the development release key of var/release/: a release needs its own.")
    endif()
  endif()
  if(_update_endpoint STREQUAL "")
    string(APPEND _release_errors "\n  VESTORA_UPDATE_ENDPOINT is not set: give the https address of the release manifest.")
  elseif(NOT _update_endpoint MATCHES "^https://([^/?#@]+@)?(\\[[^]]*\\]|[^/?#:]+)")
    string(APPEND _release_errors "\n  VESTORA_UPDATE_ENDPOINT must be an https address: ${_update_endpoint}")
  else()
    string(TOLOWER "${CMAKE_MATCH_2}" _update_host)
    if(_update_host MATCHES "^(localhost|127\\.[0-9.]+|0\\.0\\.0\\.0|\\[::1?\\])$|\\.localhost$")
      string(APPEND _release_errors "\n  VESTORA_UPDATE_ENDPOINT names the loopback (${_update_host}): a release needs its release host.")
    endif()
  endif()
  if(NOT _update_ca_pem STREQUAL "" AND EXISTS "${_dev_cert_file}")
    file(READ "${_dev_cert_file}" _dev_cert)
    if(_update_ca_pem STREQUAL _dev_cert)
      string(APPEND _release_errors "\n  VESTORA_UPDATE_CA_FILE is the development certificate of var/release/tls/: a release pins its release host's authority or trusts the system's store.")
    endif()
  endif()
  if(NOT _release_errors STREQUAL "")
    message(FATAL_ERROR "A release build (VESTORA_RELEASE=ON) needs its own release channel:${_release_errors}")
  endif()
  message(STATUS "Release channel: ${_update_endpoint}")
else()
  if(_update_pubkey STREQUAL "" AND EXISTS "${_dev_pubkey_file}")
    file(READ "${_dev_pubkey_file}" _update_pubkey)
    string(STRIP "${_update_pubkey}" _update_pubkey)
  endif()
  if(VESTORA_UPDATE_CA_FILE STREQUAL "" AND EXISTS "${_dev_cert_file}")
    file(READ "${_dev_cert_file}" _update_ca_pem)
  endif()
  # A new development key or certificate configures the build again.
  foreach(_dev_file "${_dev_pubkey_file}" "${_dev_cert_file}")
    if(EXISTS "${_dev_file}")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_dev_file}")
    endif()
  endforeach()
endif()

set(VESTORA_PINNED_AUTHORITY_SOURCE "${CMAKE_CURRENT_BINARY_DIR}/generated/updater/pinned_authority.cpp")
file(CONFIGURE OUTPUT "${VESTORA_PINNED_AUTHORITY_SOURCE}" @ONLY CONTENT [=[
// Written by host/cmake/release.cmake.
#include "updater/pinned_authority.hpp"

namespace vestora::updater {

std::string_view compiled_pinned_authority() {
    return R"vestora_pem(@_update_ca_pem@)vestora_pem";
}

}  // namespace vestora::updater
]=])
