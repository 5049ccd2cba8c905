program nbody;
{ n-body: five planets of the solar system, moved with a simple symplectic
  integrator; the energy is printed before and after. }
uses math, strings;

const
  N = 250000;

type
  TBody = record
    x, y, z, vx, vy, vz, mass: Double;
  end;

var
  bodies: array[0..4] of TBody;
  solarMass, daysPerYear: Double;

procedure SetBody(var b: TBody; x, y, z, vx, vy, vz, mass: Double);
begin
  b.x := x;
  b.y := y;
  b.z := z;
  b.vx := vx * daysPerYear;
  b.vy := vy * daysPerYear;
  b.vz := vz * daysPerYear;
  b.mass := mass * solarMass;
end;

procedure OffsetMomentum;
var
  i: Integer;
  px, py, pz: Double;
begin
  px := 0.0;
  py := 0.0;
  pz := 0.0;
  for i := 0 to 4 do
  begin
    px := px + bodies[i].vx * bodies[i].mass;
    py := py + bodies[i].vy * bodies[i].mass;
    pz := pz + bodies[i].vz * bodies[i].mass;
  end;
  bodies[0].vx := -px / solarMass;
  bodies[0].vy := -py / solarMass;
  bodies[0].vz := -pz / solarMass;
end;

function Energy: Double;
var
  i, j: Integer;
  e, dx, dy, dz: Double;
begin
  e := 0.0;
  for i := 0 to 4 do
  begin
    e := e + 0.5 * bodies[i].mass * (bodies[i].vx * bodies[i].vx + bodies[i].vy * bodies[i].vy
      + bodies[i].vz * bodies[i].vz);
    for j := i + 1 to 4 do
    begin
      dx := bodies[i].x - bodies[j].x;
      dy := bodies[i].y - bodies[j].y;
      dz := bodies[i].z - bodies[j].z;
      e := e - (bodies[i].mass * bodies[j].mass) / Sqrt(dx * dx + dy * dy + dz * dz);
    end;
  end;
  Result := e;
end;

procedure Advance(dt: Double);
var
  i, j: Integer;
  dx, dy, dz, d2, mag: Double;
begin
  for i := 0 to 4 do
    for j := i + 1 to 4 do
    begin
      dx := bodies[i].x - bodies[j].x;
      dy := bodies[i].y - bodies[j].y;
      dz := bodies[i].z - bodies[j].z;
      d2 := dx * dx + dy * dy + dz * dz;
      mag := dt / (d2 * Sqrt(d2));
      bodies[i].vx := bodies[i].vx - dx * bodies[j].mass * mag;
      bodies[i].vy := bodies[i].vy - dy * bodies[j].mass * mag;
      bodies[i].vz := bodies[i].vz - dz * bodies[j].mass * mag;
      bodies[j].vx := bodies[j].vx + dx * bodies[i].mass * mag;
      bodies[j].vy := bodies[j].vy + dy * bodies[i].mass * mag;
      bodies[j].vz := bodies[j].vz + dz * bodies[i].mass * mag;
    end;
  for i := 0 to 4 do
  begin
    bodies[i].x := bodies[i].x + dt * bodies[i].vx;
    bodies[i].y := bodies[i].y + dt * bodies[i].vy;
    bodies[i].z := bodies[i].z + dt * bodies[i].vz;
  end;
end;

var
  piNum: Double;
  i: Integer;
begin
  piNum := 3.141592653589793;
  solarMass := 4.0 * piNum * piNum;
  daysPerYear := 365.24;
  SetBody(bodies[0], 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0);
  SetBody(bodies[1], 4.84143144246472090e+00, -1.16032004402742839e+00, -1.03622044471123109e-01,
    1.66007664274403694e-03, 7.69901118419740425e-03, -6.90460016972063023e-05,
    9.54791938424326609e-04);
  SetBody(bodies[2], 8.34336671824457987e+00, 4.12479856412430479e+00, -4.03523417114321381e-01,
    -2.76742510726862411e-03, 4.99852801234917238e-03, 2.30417297573763929e-05,
    2.85885980666130812e-04);
  SetBody(bodies[3], 1.28943695621391310e+01, -1.51111514016986312e+01, -2.23307578892655734e-01,
    2.96460137564761618e-03, 2.37847173959480950e-03, -2.96589568540237556e-05,
    4.36624404335156298e-05);
  SetBody(bodies[4], 1.53796971148509165e+01, -2.59193146099879641e+01, 1.79258772950371181e-01,
    2.68067772490389322e-03, 1.62824170038242295e-03, -9.51592254519715870e-05,
    5.15138902046611451e-05);
  OffsetMomentum;
  WriteLn(Format('%.9f', [Energy]));
  for i := 1 to N do
    Advance(0.01);
  WriteLn(Format('%.9f', [Energy]));
end.
