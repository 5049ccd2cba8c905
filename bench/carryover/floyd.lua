local N = 220
local INF = 1000000000
local seed = 7
local function nextrand()
  seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
  return seed >> 8
end
local dist = {}
for i = 0, N - 1 do
  local row = {}
  dist[i] = row
  for j = 0, N - 1 do
    if i == j then row[j] = 0
    elseif nextrand() % 100 < 8 then row[j] = 1 + nextrand() % 100
    else row[j] = INF end
  end
end
for k = 0, N - 1 do
  for i = 0, N - 1 do
    if dist[i][k] < INF then
      for j = 0, N - 1 do
        if dist[i][k] + dist[k][j] < dist[i][j] then
          dist[i][j] = dist[i][k] + dist[k][j]
        end
      end
    end
  end
end
local total, reach = 0, 0
for i = 0, N - 1 do
  for j = 0, N - 1 do
    if dist[i][j] < INF then total = total + dist[i][j]; reach = reach + 1 end
  end
end
print("reachable pairs " .. reach)
print("total distance " .. total)
