#pragma once

#include "rest/MantisRestClient.h"
#include "rest/RestIssues.h"

#include <string>

// What an answer of the tracker's REST API means for the caller, in words
// for the user: empty for a 2xx answer, else why it is no answer to use.
// Never names the token.
std::string RestAnswerProblem(const RestAnswer& answer);

// Whether the token is one the tracker takes, and whose it is: asks
// GET /api/rest/users/me with the token and once without. A tracker with
// anonymous access answers a wrong token as its anonymous account (HTTP 200):
// a token taken for the same user as no token at all is refused, as is a 401.
struct ApiTokenCheck
{
    bool ok = false;
    RestUser user;       // the token's user, when ok
    std::string problem; // why not, when not ok
};
ApiTokenCheck CheckApiToken(MantisRestClient& client);
