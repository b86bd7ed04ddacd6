#pragma once
// A test fixture with a dev server on a free port and a client that signs as the passenger's
// client does.
#include <cctype>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>

#include "DevServer.h"

namespace tuka::dev {

using Params = std::map<std::string, std::string>;
using nlohmann::json;

// Escapes every byte but the unreserved ones, as the client does for values.
inline std::string escape(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

inline std::string queryOf(const Params& params) {
    std::string query;
    for (const auto& [name, value] : params) query += name + "=" + escape(value) + "&";
    if (!query.empty()) query.pop_back();
    return query;
}

inline const Params kCommon = {{"os", "7.1"}, {"appversion", "1.0.3"}, {"channel", "dev"},
                        {"imei", "0123456789abcdef"}};

class DevServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        port_ = server_.start();
        ASSERT_GT(port_, 0);
        client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
        client_->set_read_timeout(10, 0);
    }

    // A GET signed as the client signs it: every parameter, the common ones and "datatype".
    httplib::Result get(const std::string& method, Params params = {},
                        const std::string& base = "/api/v2") {
        params.insert(kCommon.begin(), kCommon.end());
        params["datatype"] = "101";
        params["sig"] = signature(params, server_.salt());
        return client_->Get(base + "/" + method + "?" + queryOf(params));
    }

    // A POST signed as the client signs it: form fields plus common parameters plus "datatype",
    // while only "sig" and the common parameters travel in the query.
    httplib::Result post(const std::string& method, const Params& form,
                         const httplib::MultipartFormDataItems& files = {},
                         const std::string& base = "/api/v2") {
        Params signedSet = form;
        for (const auto& [name, value] : kCommon) signedSet[name] = value;
        signedSet["datatype"] = "101";
        Params query = kCommon;
        query["sig"] = signature(signedSet, server_.salt());
        const std::string path = base + "/" + method + "?" + queryOf(query);
        if (files.empty()) return client_->Post(path, httplib::Params(form.begin(), form.end()));
        httplib::MultipartFormDataItems items = files;
        for (const auto& [name, value] : form) items.push_back({name, value, "", ""});
        return client_->Post(path, items);
    }

    static json body(const httplib::Result& res) { return json::parse(res->body, nullptr, false); }

    DevServer server_{"abcdefghijklmnopqrstuvwxy"};
    int port_ = -1;
    std::unique_ptr<httplib::Client> client_;
};

}  // namespace tuka::dev
