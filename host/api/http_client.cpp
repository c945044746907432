#include "api/http_client.h"

#include <curl/curl.h>

namespace quarrow {

std::variant<std::unique_ptr<HttpClient>, std::string> HttpClient::create(Options) {
  if (CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
    return std::string(curl_easy_strerror(code));
  }
  curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  if (info == nullptr || info->ssl_version == nullptr) {
    return std::string("libcurl was built without TLS support");
  }
  CURLSH* share = curl_share_init();
  if (share == nullptr) {
    return std::string("could not create the connection cache");
  }
  return std::unique_ptr<HttpClient>(new HttpClient(share));
}

HttpClient::HttpClient(CURLSH* share) : share_(share) {}

HttpClient::~HttpClient() { curl_share_cleanup(share_); }

}  // namespace quarrow
