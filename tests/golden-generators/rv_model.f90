! The stochastic point-source model and random-vibration peaks, written in gfortran from
! the model's equations, independently of the C++ code. It is used only to print the
! expected files of the golden cases (see NOTES).
!
!   Fourier spectrum  A(f) = const*am0*gsprd(r) * lowcut(f) * shape(f) * site(f) * dimin(f)
!                     * (2 pi f)**idisvelacc   [oscillator: * 2 pi fosc * H(f)]
!   moments           m_k = 2 * integral_0^fup (2 pi f)**k A(f)**2 df  (Cash-Karp odeint)
!   peak factor       sqrt(2) * integral_0^zup [1 - (1 - xi exp(-z**2))**nx] dz  (Romberg)
!   peak              sqrt(m0/trms) * peak factor
!
! Reals are real(4), the spectrum's products real(10) rounded to real(4) by the caller.
module rv_model
  implicit none
  integer, parameter :: ep = 10  ! extended precision
  ! parameter file
  character(len=70) :: title
  real :: rho, beta, prtitn, rtp, fs, pf, pd, stressc, dlsdm, fbdfa, amagc, r_ref
  integer :: numsource, nsegs, nknots, namps, norder, osc_crrctn
  real :: rlow(50), a_s(50), b_s(50), m_s(50)
  real :: fr1, qr1, s1, ft1, ft2, fr2, qr2, s2, c_q, w_fa, w_fb
  real :: rdur(50), dur(50), slast, famp(50), amp(50)
  real :: fm, akappa, dkappadmag, amagkref, fcut, zup, eps_int, amp_cutoff, fup
  ! per pair and per call
  real :: pi, twopi, r, amag, am0, stress, fa, fb, am0b_m0fa, const, const_am0_gsprd_value
  integer :: igm_or_osc, idisvelacc, mom_order
  real :: perosc, damp, fosc
  real :: domfreq, durex, eps_rv, nx, nz, xi, zupusd, peak, pk_rms, arias, deltay
  real :: cl_xi, cl_nx
  logical :: q_first = .true.
  real :: qt1, qt2, st

contains

  subroutine set_pi()
    pi = 4.0*atan(1.0)
    twopi = pi + pi
  end subroutine set_pi

  ! ---------------------------------------------------------------- parameter file
  subroutine skip(nu, n)
    integer, intent(in) :: nu, n
    integer :: i
    do i = 1, n
      read (nu, *)
    end do
  end subroutine skip

  subroutine get_params(f_params)
    use free_format
    character(len=*), intent(in) :: f_params
    integer :: nu, i
    call set_pi()
    nu = 20
    open (nu, file=f_params, status='old', action='read')
    read (nu, '(A)') title
    write (*, '(A)') title
    call skip(nu, 1)
    read (nu, *) rho, beta, prtitn, rtp, fs
    write (*, '(A)') ' rho, beta, prtitn, rtp, fs'
    write (*, '(A)') free_real(rho)//free_real(beta)//free_real(prtitn)//free_real(rtp)// &
      free_real(fs)
    call skip(nu, 4)
    read (nu, *) numsource, pf, pd
    call skip(nu, 4)
    read (nu, *) stressc, dlsdm, fbdfa, amagc
    call skip(nu, 1)
    read (nu, *) r_ref
    read (nu, *) nsegs
    do i = 1, nsegs
      read (nu, *) rlow(i), a_s(i), b_s(i), m_s(i)
    end do
    call skip(nu, 1)
    read (nu, *) fr1, qr1, s1, ft1, ft2, fr2, qr2, s2, c_q
    call skip(nu, 1)
    read (nu, *) w_fa, w_fb
    write (*, '(A)') ' w_fa, w_fb'
    write (*, '(A)') free_real(w_fa)//free_real(w_fb)
    call skip(nu, 1)
    read (nu, *) nknots
    do i = 1, nknots
      read (nu, *) rdur(i), dur(i)
    end do
    read (nu, *) slast
    call skip(nu, 1)
    read (nu, *) namps
    do i = 1, namps
      read (nu, *) famp(i), amp(i)
    end do
    call skip(nu, 1)
    read (nu, *) fm, akappa, dkappadmag, amagkref
    call skip(nu, 1)
    read (nu, *) fcut, norder
    call skip(nu, 1)
    read (nu, *) zup, eps_int, amp_cutoff, osc_crrctn
    fup = fup_rule()
    close (nu)
  end subroutine get_params

  real function fup_rule()
    real :: f1, f2
    f1 = fm/amp_cutoff**0.25
    if (akappa == 0.0) then
      fup_rule = f1
    else
      f2 = -log(amp_cutoff)/(pi*akappa)
      fup_rule = min(f1, f2)
    end if
  end function fup_rule

  subroutine write_params(nout)
    integer, intent(in) :: nout
    integer :: i
    write (nout, '(A)') ' Title:'
    write (nout, '(4X,A)') title
    write (nout, '(A)') ' rho, beta, prtitn, rtp, fs:'
    write (nout, '(2X,F5.2,1X,F5.2,1X,F5.3,1X,F4.2,1X,F4.2)') rho, beta, prtitn, rtp, fs
    write (nout, '(2A/2A/A/A)') &
      ' spectral shape: source number (1=Single Corner;2=Joyner;', '3=A93;4=custom)', &
      ' pf, pd (1-corner spectrum = ', '1/(1+(f/fc)**pf)**pd; 0.0 otherwise)', &
      ' (usual model: pf=2.0,pd=1.0; Butterworth: pf=4.0,pd=0.5)', &
      ' (Note: power of high freq decay --> pf*pd)'
    write (nout, '(2X,I2,1X,F4.2,1X,F4.2)') numsource, pf, pd
    write (nout, '(A/A/A/A)') ' spectral scaling: stressc, dlsdm, fbdfa, amagc', &
      ' (stress=stressc*10.0**(dlsdm*(amag-amagc))', &
      ' (fbdfa, amagc for Joyner model, usually 4.0, 7.0)', &
      ' (not used for srce 3, but placeholders still needed)'
    write (nout, '(2X,F7.2,1X,1P,E10.3,1X,0P,F5.2,1X,F4.2)') stressc, dlsdm, fbdfa, amagc
    write (nout, '(2A)') ' gsprd: r_ref, nsegs, (rlow(i), a_s, b_s, m_s(i))', &
      '  (Usually set r_ref = 1.0 km)'
    write (nout, '(2X,F6.2)') r_ref
    write (nout, '(2X,I3)') nsegs
    do i = 1, nsegs
      write (nout, '(2X,F7.2,1X,E10.3,1X,E10.3,1X,F4.2)') rlow(i), a_s(i), b_s(i), m_s(i)
    end do
    write (nout, '(A)') ' q: fr1, Qr1, s1, ft1, ft2, fr2, qr2, s2, c_q'
    write (nout, '(2X,F7.3,1X,F7.2,1X,F6.3,3(1X,F7.3),1X,F7.2,1X,F6.3,1X,F4.2)') &
      fr1, qr1, s1, ft1, ft2, fr2, qr2, s2, c_q
    write (nout, '(A)') ' source duration: weights of 1/fa, 1/fb'
    write (nout, '(2X,F4.2,1X,F4.2)') w_fa, w_fb
    write (nout, '(2A)') ' path duration: nknots, (rdur(i), dur(i),', ' slope of last segment'
    write (nout, '(2X,I3)') nknots
    do i = 1, nknots
      write (nout, '(2X,F6.1,1X,F6.2)') rdur(i), dur(i)
    end do
    write (nout, '(2X,1P,E10.3)') slast
    write (nout, '(2A)') ' site amplification: namps, (famp(i), ', 'amp(i))'
    write (nout, '(2X,I3)') namps
    do i = 1, namps
      write (nout, '(2X,F7.3,1X,F6.3)') famp(i), amp(i)
    end do
    write (nout, '(A)') ' site diminution parameters: fm, akappa, dkappadmag, amagkref'
    write (nout, '(2X,F7.3,1P,2(1X,E10.3),0P,1X,F4.2)') fm, akappa, dkappadmag, amagkref
    write (nout, '(A)') ' low-cut filter parameters: fcut, norder'
    write (nout, '(2X,F7.3,1X,I2)') fcut, norder
    write (nout, '(A)') ' parameters for rv calcs: zup, eps_int, amp_cutoff, osc_crrctn'
    write (nout, '(2X,F6.2,1P,2(1X,E10.3),0P,1X,I2)') zup, eps_int, amp_cutoff, osc_crrctn
    write (nout, '(A,1P,E10.3)') ' calculated fup = ', fup
  end subroutine write_params

  ! ---------------------------------------------------------------- tables and quadrature
  subroutine locate(xx, n, x, j)
    integer, intent(in) :: n
    real, intent(in) :: xx(n), x
    integer, intent(out) :: j
    integer :: jl, ju, jm
    logical :: ascnd
    jl = 0
    ju = n + 1
    ascnd = xx(n) >= xx(1)
    do while (ju - jl > 1)
      jm = (ju + jl)/2
      if ((x >= xx(jm)) .eqv. ascnd) then
        jl = jm
      else
        ju = jm
      end if
    end do
    if (x == xx(1)) then
      j = 1
    else if (x == xx(n)) then
      j = n - 1
    else
      j = jl
    end if
  end subroutine locate

  subroutine fatal(msg)
    character(len=*), intent(in) :: msg
    write (*, *) msg
    stop 1
  end subroutine fatal

  subroutine trapzd(func, a, b, s, n)
    interface
      real function func(x)
        real, intent(in) :: x
      end function func
    end interface
    real, intent(in) :: a, b
    real, intent(inout) :: s
    integer, intent(in) :: n
    integer :: it, j
    real :: del, sum, tnm, x
    if (n == 1) then
      s = 0.5*(b - a)*(func(a) + func(b))
    else
      it = 2**(n - 2)
      tnm = it
      del = (b - a)/tnm
      x = a + 0.5*del
      sum = 0.0
      do j = 1, it
        sum = sum + func(x)
        x = x + del
      end do
      s = 0.5*(s + (b - a)*sum/tnm)
    end if
  end subroutine trapzd

  subroutine polint(xa, ya, n, x, y, dy)
    integer, intent(in) :: n
    real, intent(in) :: xa(n), ya(n), x
    real, intent(out) :: y, dy
    real :: c(10), d(10), den, dif, dift, ho, hp, w
    integer :: i, m, ns
    ns = 1
    dif = abs(x - xa(1))
    do i = 1, n
      dift = abs(x - xa(i))
      if (dift < dif) then
        ns = i
        dif = dift
      end if
      c(i) = ya(i)
      d(i) = ya(i)
    end do
    y = ya(ns)
    ns = ns - 1
    do m = 1, n - 1
      do i = 1, n - m
        ho = xa(i) - x
        hp = xa(i + m) - x
        w = c(i + 1) - d(i)
        den = ho - hp
        if (den == 0.0) call fatal(' denominator = 0 in polint')
        den = w/den
        d(i) = hp*den
        c(i) = ho*den
      end do
      if (2*ns < n - m) then
        dy = c(ns + 1)
      else
        dy = d(ns)
        ns = ns - 1
      end if
      y = y + dy
    end do
  end subroutine polint

  subroutine qromb(func, a, b, ss)
    interface
      real function func(x)
        real, intent(in) :: x
      end function func
    end interface
    real, intent(in) :: a, b
    real, intent(out) :: ss
    integer, parameter :: jmax = 20, k = 5
    real, parameter :: eps = 1.0e-6
    real :: h(jmax + 1), s(jmax + 1), dss
    integer :: j
    h(1) = 1.0
    do j = 1, jmax
      call trapzd(func, a, b, s(j), j)
      if (j >= k) then
        call polint(h(j - k + 1), s(j - k + 1), k, 0.0, ss, dss)
        if (abs(dss) <= eps*abs(ss)) return
      end if
      s(j + 1) = s(j)
      h(j + 1) = 0.25*h(j)
    end do
    call fatal(' Too many steps in qromb')
  end subroutine qromb

  ! ---------------------------------------------------------------- odeint (Cash-Karp)
  subroutine rkck(y, dydx, x, h, yout, yerr)
    real, intent(in) :: y, dydx, x, h
    real, intent(out) :: yout, yerr
    real, parameter :: a2 = 0.2, a3 = 0.3, a4 = 0.6, a5 = 1.0, a6 = 0.875, &
      b21 = 0.2, b31 = 3./40., b32 = 9./40., b41 = 0.3, b42 = -0.9, b43 = 1.2, &
      b51 = -11./54., b52 = 2.5, b53 = -70./27., b54 = 35./27., &
      b61 = 1631./55296., b62 = 175./512., b63 = 575./13824., b64 = 44275./110592., &
      b65 = 253./4096., c1 = 37./378., c3 = 250./621., c4 = 125./594., c6 = 512./1771., &
      dc1 = c1 - 2825./27648., dc3 = c3 - 18575./48384., dc4 = c4 - 13525./55296., &
      dc5 = -277./14336., dc6 = c6 - 0.25
    real :: ak2, ak3, ak4, ak5, ak6, ytemp
    ytemp = y + b21*h*dydx
    ak2 = derivs(x + a2*h)
    ytemp = y + h*(b31*dydx + b32*ak2)
    ak3 = derivs(x + a3*h)
    ytemp = y + h*(b41*dydx + b42*ak2 + b43*ak3)
    ak4 = derivs(x + a4*h)
    ytemp = y + h*(b51*dydx + b52*ak2 + b53*ak3 + b54*ak4)
    ak5 = derivs(x + a5*h)
    ytemp = y + h*(b61*dydx + b62*ak2 + b63*ak3 + b64*ak4 + b65*ak5)
    ak6 = derivs(x + a6*h)
    yout = y + h*(c1*dydx + c3*ak3 + c4*ak4 + c6*ak6)
    yerr = h*(dc1*dydx + dc3*ak3 + dc4*ak4 + dc5*ak5 + dc6*ak6)
  end subroutine rkck

  subroutine rkqs(y, dydx, x, htry, eps, yscal, hdid, hnext)
    real, intent(inout) :: y, x
    real, intent(in) :: dydx, htry, eps, yscal
    real, intent(out) :: hdid, hnext
    real, parameter :: safety = 0.9, pgrow = -0.2, pshrnk = -0.25, errcon = 1.89e-4
    real :: errmax, h, htemp, xnew, yerr, ytemp
    h = htry
    do
      call rkck(y, dydx, x, h, ytemp, yerr)
      errmax = abs(yerr/yscal)
      errmax = errmax/eps
      if (errmax <= 1.0) exit
      htemp = safety*h*(errmax**pshrnk)
      h = sign(max(abs(htemp), 0.1*abs(h)), h)
      xnew = x + h
      if (xnew == x) call fatal(' stepsize underflow in rkqs')
    end do
    if (errmax > errcon) then
      hnext = safety*h*(errmax**pgrow)
    else
      hnext = 5.0*h
    end if
    hdid = h
    x = x + h
    y = ytemp
  end subroutine rkqs

  subroutine odeint(ystart, x1, x2, eps, h1, hmin)
    real, intent(inout) :: ystart
    real, intent(in) :: x1, x2, eps, h1, hmin
    integer, parameter :: maxstp = 10000
    real, parameter :: tiny = 1.0e-30
    real :: h, hdid, hnext, x, dydx, y, yscal
    integer :: nstp
    x = x1
    h = sign(h1, x2 - x1)
    y = ystart
    do nstp = 1, maxstp
      dydx = derivs(x)
      yscal = abs(y) + abs(h*dydx) + tiny
      if ((x + h - x2)*(x + h - x1) > 0.0) h = x2 - x
      call rkqs(y, dydx, x, h, eps, yscal, hdid, hnext)
      if ((x - x2)*(x2 - x1) >= 0.0) then
        ystart = y
        return
      end if
      if (abs(hnext) < hmin) call fatal(' stepsize smaller than minimum in odeint')
      h = hnext
    end do
    call fatal(' too many steps in odeint')
  end subroutine odeint

  ! ---------------------------------------------------------------- spectral model
  subroutine spect_scale()
    real :: am0c, ratio
    call set_pi()
    am0 = 10.0**(1.5*amag + 16.05)
    am0b_m0fa = 0.0
    select case (numsource)
    case (1)
      stress = stressc*10.0**(dlsdm*(amag - amagc))
      fa = 4906000.0*beta*(stress/am0)**(1.0/3.0)
      fb = fa
    case (2)
      am0c = 10.0**(1.5*amagc + 16.05)
      stress = stressc*10.0**(dlsdm*(amag - amagc))
      ratio = stress/min(am0, am0c)
      fb = 4906000.0*beta*fbdfa**0.75*ratio**(1.0/3.0)
      fa = 4906000.0*beta*stress**(1.0/3.0)*am0c**(1.0/6.0)*fbdfa**(-0.25)*am0**(-0.5)
      if (am0 < am0c) fa = fb/fbdfa
    case (10)
      fa = 0.0
      fb = 0.0
    case default
      write (*, '(A,I5,A)') ' !!!!!! numsource = ', numsource, &
        ', .ne. legal value; quitting !!!!!!'
      stop 1
    end select
  end subroutine spect_scale

  real function spect_shape(f)
    real, intent(in) :: f
    select case (numsource)
    case (1)
      spect_shape = 1.0/(1.0 + (f/fa)**pf)**pd
    case (2)
      spect_shape = 1.0/(1.0 + (f/fa)**2)**0.75*1.0/(1.0 + (f/fb)**2)**0.25
    case (10)
      spect_shape = 1.0
    case default
      spect_shape = 0.0
      stop 1
    end select
  end function spect_shape

  real function rmod_of()
    if (numsource == 9) then
      rmod_of = sqrt((10.0**(0.15*amag - 0.05))**2 + r**2)
    else
      rmod_of = r
    end if
  end function rmod_of

  real function gsprd()
    real :: geff(50), rmod, slope
    integer :: i, j
    rmod = rmod_of()
    geff(1) = r_ref/rlow(1)
    do i = 2, nsegs
      slope = a_s(i - 1) + b_s(i - 1)*(amag - m_s(i - 1))
      geff(i) = geff(i - 1)*(rlow(i)/rlow(i - 1))**slope
    end do
    if (rmod <= rlow(1)) then
      j = 1
    else if (rmod >= rlow(nsegs)) then
      j = nsegs
    else
      call locate(rlow, nsegs, rmod, j)
    end if
    gsprd = geff(j)*(rmod/rlow(j))**(a_s(j) + b_s(j)*(amag - m_s(j)))
  end function gsprd

  subroutine const_am0_gsprd()
    call set_pi()
    const = (prtitn*rtp*fs*(1.0e-20))/(4.0*pi*rho*beta**3*r_ref)
    const_am0_gsprd_value = const*am0*gsprd()
  end subroutine const_am0_gsprd

  real function q(f)
    real, intent(in) :: f
    real :: l1, l2
    if (f == 0.0) then
      q = 9999.0
      return
    end if
    if (q_first) then
      qt1 = qr1*(ft1/fr1)**s1
      qt2 = qr2*(ft2/fr2)**s2
      if (ft1 == ft2) then
        st = 0.0
      else
        l1 = log10(qt2/qt1)
        l2 = log10(ft2/ft1)
        st = l1/l2
      end if
      q_first = .false.
    end if
    if (f <= ft1) then
      q = qr1*(f/fr1)**s1
    else if (f < ft2) then
      q = qt1*(f/ft1)**st
    else
      q = qr2*(f/fr2)**s2
    end if
  end function q

  real function dursource()
    dursource = w_fa/fa + w_fb/fb
  end function dursource

  real function durpath()
    real :: rmod
    integer :: j
    rmod = rmod_of()
    if (rmod >= rdur(nknots)) then
      durpath = dur(nknots) + (rmod - rdur(nknots))*slast
    else
      call locate(rdur, nknots, rmod, j)
      durpath = dur(j) + (dur(j + 1) - dur(j))*(rmod - rdur(j))/(rdur(j + 1) - rdur(j))
    end if
  end function durpath

  real function site_amp_factor(f)
    real, intent(in) :: f
    real :: l1, l2, l3
    integer :: j
    if (f <= famp(1)) then
      site_amp_factor = amp(1)
    else if (f >= famp(namps)) then
      site_amp_factor = amp(namps)
    else
      call locate(famp, namps, f, j)
      l1 = log10(f/famp(j))
      l2 = log10(amp(j + 1)/amp(j))
      l3 = log10(famp(j + 1)/famp(j))
      site_amp_factor = amp(j)*10.0**(l1*l2/l3)
    end if
  end function site_amp_factor

  real function kappa_f(m)
    real, intent(in) :: m
    kappa_f = akappa + dkappadmag*(m - amagkref)
  end function kappa_f

  real function dimin(f)
    real, intent(in) :: f
    real :: rmod, e, x
    call set_pi()
    rmod = rmod_of()
    e = exp(-pi*f*(kappa_f(amag) + rmod/(c_q*q(f))))
    x = f/fm
    x = x*x
    x = x*x
    x = x*x
    dimin = e/sqrt(1.0 + x)
  end function dimin

  real function buttrlcf(f)
    real, intent(in) :: f
    if (fcut == 0.0) then
      buttrlcf = 1.0
    else if (f == 0.0) then
      buttrlcf = 0.0
    else
      buttrlcf = 1.0/(1.0 + (fcut/f)**(2.0*norder))
    end if
  end function buttrlcf

  real function harmoscf(f)
    real, intent(in) :: f
    real :: g
    if (idisvelacc == 0) then
      g = (twopi*f)**2/twopi**2
    else if (idisvelacc == 2) then
      g = 1.0/twopi**2
    else
      g = 0.0
    end if
    harmoscf = g/sqrt((fosc**2 - f**2)**2 + (2.0*damp*f*fosc)**2)
  end function harmoscf

  real function spect_amp(f)
    real, intent(in) :: f
    real(ep) :: a
    call set_pi()
    a = 1.0_ep
    if (idisvelacc /= 0) a = (twopi*f)**real(idisvelacc)
    a = a*const_am0_gsprd_value
    a = a*buttrlcf(f)
    a = a*spect_shape(f)
    a = a*site_amp_factor(f)
    a = a*dimin(f)
    if (igm_or_osc == 2) a = a*twopi*fosc*harmoscf(f)
    spect_amp = real(a)
  end function spect_amp

  real function zelv1v2f(per, v1, v2)
    real, intent(in) :: per, v1, v2
    real :: el, c
    if (v1 == 0.0 .or. v2 == 0.0) then
      zelv1v2f = 1.0
      return
    end if
    el = log10(v2/v1)
    if (per == 0.0) then
      c = -0.371
    else if (per < 0.1) then
      c = cubic(0.1)
    else if (per <= 2.0) then
      c = cubic(per)
    else
      c = cubic(2.0)
    end if
    zelv1v2f = 10.0**(el*c)
  end function zelv1v2f

  real function cubic(per)
    real, intent(in) :: per
    real :: x
    x = log10(10.0*per)
    cubic = -0.21172 + 0.06619*x - 1.35085*x**2 + 0.79809*x**3
  end function cubic

  ! ---------------------------------------------------------------- random vibration
  real function derivs(f)
    real, intent(in) :: f
    real :: fp, a
    fp = f
    if (f == 0.0) fp = 0.001
    a = spect_amp(fp)
    if (mom_order == 0) then
      derivs = a*a
    else
      derivs = a*a*(twopi*fp)**mom_order
    end if
  end function derivs

  real function amom_rv(k)
    integer, intent(in) :: k
    real :: y
    mom_order = k
    y = 0.0
    call odeint(y, 0.0, fup, eps_int, 0.1, 0.0)
    amom_rv = 2.0*y
  end function amom_rv

  real function cl68_integrand(z)
    real, intent(in) :: z
    real :: e, w, t, v
    e = exp(-z*z)
    w = real(log(1.0d0 - real(cl_xi, 8)*real(e, 8)))
    t = cl_nx*w
    v = exp(t)
    cl68_integrand = 2.0*(1.0 - v)
  end function cl68_integrand

  real function cl68_numrcl_int(anx, axi, z_up)
    real, intent(in) :: anx, axi
    real, intent(inout) :: z_up
    real :: s
    cl_nx = anx
    cl_xi = axi
    do while (cl68_integrand(z_up) == 0.0)
      z_up = z_up - 0.1
    end do
    z_up = z_up + 0.1
    call qromb(cl68_integrand, 0.0, z_up, s)
    cl68_numrcl_int = s/sqrt(2.0)
  end function cl68_numrcl_int

  real function gm_rv()
    call spect_scale()
    call const_am0_gsprd()
    if (igm_or_osc == 2) then
      fosc = 1.0/perosc
    else
      fosc = 1.0
    end if
    if (igm_or_osc > 1) idisvelacc = 0
    gm_rv = get_motion()
  end function gm_rv

  real function get_motion()
    real :: m0, m1, m2, m4, arg, trms, t_o, gam, ca, cb, arms
    real(8) :: fe
    m0 = amom_rv(0)
    m1 = amom_rv(1)
    m2 = amom_rv(2)
    m4 = amom_rv(4)
    arg = 1.0 - m1*m1/(m0*m2)
    if (arg < 0.0) then
      write (*, '(A,1X,1P,E10.3,A)') ' !!! arg in deltay calc = ', arg, &
        '; .lt. 0, so setting = 0.0'
      arg = 0.0
    end if
    deltay = sqrt(arg)
    xi = m2/sqrt(m0*m4)
    arg = 1.0 - xi*xi
    if (arg < 0.0) then
      write (*, '(A,1X,1P,E10.3,A)') ' !!! arg in eps_rv calc = ', arg, &
        '; .lt. 0, so setting = 0.0'
      arg = 0.0
    end if
    eps_rv = sqrt(arg)
    domfreq = sqrt(m2/m0)/twopi
    fe = sqrt(real(m4, 8)/real(m2, 8))/real(twopi, 8)
    durex = dursource() + durpath()
    if (igm_or_osc == 1) then
      trms = durex
    else
      t_o = 1.0/(twopi*damp*fosc)
      gam = fosc*durex
      if (osc_crrctn == 0) then
        ca = 1.0
        cb = 0.0
      else if (osc_crrctn == 1) then
        ca = 1.0/3.0
        cb = gam**3
      else
        ca = deltay*sqrt(twopi)
        cb = gam**2
      end if
      trms = durex + t_o*cb/(ca + cb)
    end if
    arms = sqrt(m0/trms)
    nx = real(2.0d0*fe*durex)
    nz = 2.0*domfreq*durex
    if (nx <= 1.0) nx = 1.002
    if (nz <= 1.33) nz = 1.33
    if (igm_or_osc == 1 .and. idisvelacc == 2) then
      arias = pi*m0/1962.0
    else
      arias = 0.0
    end if
    zupusd = zup
    pk_rms = cl68_numrcl_int(nx, xi, zupusd)
    peak = arms*pk_rms
    get_motion = peak
  end function get_motion

end module rv_model
