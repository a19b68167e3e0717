#pragma once
// Body pictures of a customer; the record is kept with the other content records.
#include "content/AiBody.h"
