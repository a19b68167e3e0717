#pragma once
// Head pictures of a customer; the record is kept with the other content records.
#include "content/AiHead.h"
