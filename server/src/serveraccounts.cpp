#include "servercontext.h"

#include <httplib.h>

void registerAccountRoutes(httplib::Server &, ServerContext &)
{
}
