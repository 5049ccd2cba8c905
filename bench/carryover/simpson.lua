-- Numerical integration with the composite Simpson rule: six functions
-- over their intervals, each with 10, 100, ..., STEPS_MAX subintervals,
-- printed next to the exact value; then the arc length of a curve and a
-- table of the error function.
local STEPS_MAX = 100000
local ERF_STEPS = 400000
local exp, log, sqrt, sin = math.exp, math.log, math.sqrt, math.sin

local function gauss(x) return exp(-x * x) end
local function logOnePlus(x) return log(1.0 + x) end
local function quarterCircle(x) return 4.0 * sqrt(1.0 - x * x) end
local function powerTwoAndHalf(x) return x ^ 2.5 end
local function lorentz(x) return 4.0 / (1.0 + x * x) end
local function dampedWave(x) return sin(x) * exp(-0.5 * x) end

local function arcElement(x)
  -- the curve y = x^1.5 / 3 + ln(x); its slope is sqrt(x) / 2 + 1 / x
  local d = sqrt(x) / 2.0 + 1.0 / x
  return sqrt(1.0 + d * d)
end

local function integrate(f, a, b, n)
  local h = (b - a) / n
  local s = f(a) + f(b)
  for i = 1, n - 1 do
    if i % 2 == 1 then
      s = s + 4.0 * f(a + i * h)
    else
      s = s + 2.0 * f(a + i * h)
    end
  end
  return s * h / 3.0
end

local function tableOf(name, f, a, b, exact)
  print(string.format("%s on [%.2f, %.2f], exact %.12f", name, a, b, exact))
  local n = 10
  while n <= STEPS_MAX do
    local v = integrate(f, a, b, n)
    print(string.format("  n=%-7d %.12f  error %.3f ppb", n, v, math.abs(v - exact) / math.abs(exact) * 1.0E9))
    n = n * 10
  end
end

local pi = math.pi
tableOf("exp(-x^2)", gauss, 0.0, 1.0, 0.746824132812427)
tableOf("ln(1+x)", logOnePlus, 0.0, 1.0, 2.0 * log(2.0) - 1.0)
tableOf("4 sqrt(1-x^2)", quarterCircle, 0.0, 1.0, pi)
tableOf("x^2.5", powerTwoAndHalf, 0.0, 2.0, 2.0 ^ 3.5 / 3.5)
tableOf("4/(1+x^2)", lorentz, 0.0, 1.0, pi)
tableOf("sin(x) exp(-x/2)", dampedWave, 0.0, 3.0 * pi, 0.8 * (1.0 + exp(-1.5 * pi)))
print(string.format("arc length on [1, 9]: %.9f", integrate(arcElement, 1.0, 9.0, STEPS_MAX)))
print("erf(x):")
local x = 0.25
while x <= 3.0 do
  print(string.format("  %.2f %.10f", x, 2.0 / sqrt(pi) * integrate(gauss, 0.0, x, ERF_STEPS)))
  x = x + 0.25
end
